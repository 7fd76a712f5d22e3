// Test entry for widget tests: one KorviApplication (with the callback guard)
// and a throwaway application-data folder for the whole process.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/error_guard.h"
#include "app/look.h"
#include "store/paths.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Widget tests never need a display (test discovery runs without ctest's
    // environment).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    korvi::KorviApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toUtf8());
    korvi::init_app_paths();
    // The maker's services stay out of reach: nothing answers on port 1 (a
    // test that needs them starts its own korvi-cloud). Programs started by
    // a test inherit this.
    qputenv("KORVI_SERVICE_ORIGIN", "http://127.0.0.1:1");
    korvi::install_look();
    return RUN_ALL_TESTS();
}
