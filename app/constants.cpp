#include "app/constants.h"

#include <QCoreApplication>
#include <QDir>

namespace korvi {

// The release notes the About window shows under "What's new in 6.0.6 (Pelorin)".
const char *const APP_CHANGELOG =
    "• Cloud dates match the web app (DD/MM/YYYY) — fixes sync/refresh error\n"
    "  when debt and transaction dates came back as Myanmar format\n"
    "• Cloud network work stays off the UI thread (no freeze on Refresh/Save)";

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

QString resource_folder(const QString &exe_dir) {
    // A build tree keeps its data files in <exe dir>/resources; an installed
    // program finds its data folder from its own folder (<prefix>/bin to
    // <prefix>/share/korviwallet), so an installed tree can move as a whole.
    const QDir beside(QDir(exe_dir).filePath(QStringLiteral("resources")));
    if (beside.exists()) return beside.path();
    return QDir::cleanPath(QDir(exe_dir).filePath(QStringLiteral(KORVI_DATA_FROM_BINDIR)));
}

QString resource_path(const QString &filename) {
    QString base = qEnvironmentVariable("KORVI_RESOURCE_DIR");
    if (base.isEmpty())
        base = resource_folder(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                            : QDir::currentPath());
    return QDir(base).filePath(filename);
}

}  // namespace korvi
