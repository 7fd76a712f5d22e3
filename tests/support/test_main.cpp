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
    return RUN_ALL_TESTS();
}
