// Test entry for headless tests: the whole process works in a throwaway
// application-data folder, so no test can touch a real ledger.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "store/paths.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toUtf8());
    korvi::init_app_paths();
    // The maker's services stay out of reach: nothing answers on port 1 (a
    // test that needs them starts its own korvi-cloud). Programs started by
    // a test inherit this.
    qputenv("KORVI_SERVICE_ORIGIN", "http://127.0.0.1:1");
    return RUN_ALL_TESTS();
}
