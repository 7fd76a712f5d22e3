#include "app/constants.h"

#include <QCoreApplication>
#include <QDir>

namespace korvi {

const char *const APP_CHANGELOG =
    "What's new in 6.0.6 (Pelorin)\n"
    "- Faster dashboard refresh on large ledgers\n"
    "- Safer backups and restore\n"
    "- Cloud token kept protected on disk";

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
