#pragma once
// Where the ledger keeps its files: the application-data folder and what lives
// in it. The store and the cloud session both read these, so they sit at the
// bottom of the layers.

#include <QString>

namespace korvi {

// APP_DATA_DIR comes from APPDATA, else the platform's per-user data folder;
// it is created at load.
QString app_data_dir();
QString db_file();
QString cloud_session_file();
QString backup_dir();

// Re-reads APPDATA and creates the folder; runs at load. Tests call it after
// pointing APPDATA at a fresh folder.
void init_app_paths();

}  // namespace korvi
