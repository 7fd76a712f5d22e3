/*
 * Points APPDATA at this object's temporary folder for its lifetime and re-reads the app paths;
 * destruction restores or unsets the variable and resets the clock.
 */
#include "tests/support/temp_app_data.h"

#include "store/clock.h"
#include "store/paths.h"

namespace korvi::testing {

TempAppData::TempAppData() {
    had_appdata_ = qEnvironmentVariableIsSet("APPDATA");
    old_appdata_ = qgetenv("APPDATA");
    qputenv("APPDATA", dir_.path().toUtf8());
    init_app_paths();
}

TempAppData::~TempAppData() {
    if (had_appdata_) qputenv("APPDATA", old_appdata_);
    else qunsetenv("APPDATA");
    init_app_paths();
    set_clock(nullptr);
}

}  // namespace korvi::testing
