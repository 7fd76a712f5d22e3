#include "app/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace korvi {

const char *const APP_CHANGELOG =
    "What's new in 6.0.6 (Pelorin)\n"
    "- Faster dashboard refresh on large ledgers\n"
    "- Safer backups and restore\n"
    "- Cloud token kept protected on disk";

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
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + "/.local/share";
#endif
}

const AppPaths &paths() {
    QMutexLocker lock(&paths_mutex);
    if (!paths_.ready) {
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

QString cloud_api_base() { return QStringLiteral(KORVI_CLOUD_ORIGIN) + "/korviwallet"; }
QString version_manifest_url() { return QStringLiteral(KORVI_DOWNLOAD_ORIGIN) + "/dl.php?file=tools/version.json"; }
QString download_package_url() { return QStringLiteral(KORVI_DOWNLOAD_ORIGIN) + "/dl.php?file=tools/KorviWallet.zip"; }
QString heartbeat_url() { return QStringLiteral(KORVI_DOWNLOAD_ORIGIN) + "/heartbeat.php"; }

int parse_port(const QString &value) {
    bool ok = false;
    int port = value.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : DEFAULT_SINGLE_INSTANCE_PORT;
}

int single_instance_port() {
    static const int port = qEnvironmentVariableIsSet("KORVIWALLET_PORT")
                                ? parse_port(qEnvironmentVariable("KORVIWALLET_PORT"))
                                : DEFAULT_SINGLE_INSTANCE_PORT;
    return port;
}

QString resource_path(const QString &filename) {
    // Installed layout: <exe dir>/resources; a build tree keeps the same layout.
    QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                : QDir::currentPath();
    QString override_dir = qEnvironmentVariable("KORVI_RESOURCE_DIR");
    if (!override_dir.isEmpty()) base = override_dir;
    else base += "/resources";
    return QDir(base).filePath(filename);
}

}  // namespace korvi
