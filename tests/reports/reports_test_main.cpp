// Test entry for the report writers: a GUI application on the offscreen
// platform (the PDF writer needs fonts), no widgets, and a throwaway
// application-data folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "store/paths.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toUtf8());
    korvi::init_app_paths();
    return RUN_ALL_TESTS();
}
