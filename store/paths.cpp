/*
 * Works out the application-data folder once and builds the ledger's file paths inside it.
 * init_app_paths takes APPDATA, else the platform default, appends KorviWallet, creates the folder
 * and stores the result under the mutex. The path getters go through paths(), which runs
 * init_app_paths on first use.
 */
#include "store/paths.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace korvi {

namespace {

struct AppPaths {
    QString data_dir;
    bool ready = false;
};

QMutex paths_mutex;
AppPaths paths_;

QString default_data_root() {
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#else
    // $XDG_DATA_HOME, else ~/.local/share
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and the home default is used instead.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + "/.local/share";
#endif
}

const AppPaths &paths() {
    QMutexLocker lock(&paths_mutex);
    if (!paths_.ready) {
        // The lock is dropped first because init_app_paths takes the same non-recursive mutex. Two
        // threads may both initialise, and the later write wins.
        lock.unlock();
        init_app_paths();
        lock.relock();
    }
    return paths_;
}

}  // namespace

void init_app_paths() {
    QString root = qEnvironmentVariable("APPDATA");
    if (root.isEmpty()) root = default_data_root();
    QString dir = QDir::cleanPath(root + "/KorviWallet");
    QDir().mkpath(dir);
    QMutexLocker lock(&paths_mutex);
    paths_.data_dir = dir;
    paths_.ready = true;
}

QString app_data_dir() { return paths().data_dir; }
QString db_file() { return app_data_dir() + "/tracker.db"; }
QString cloud_session_file() { return app_data_dir() + "/cloud_session.json"; }
QString backup_dir() { return app_data_dir() + "/backups"; }

}  // namespace korvi
