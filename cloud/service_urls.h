#pragma once
// The addresses of the maker's services. The origins are settings of the
// build; the one test hook, the environment variable KORVI_SERVICE_ORIGIN,
// points the cloud API and the download server at a local korvi-cloud and is
// honoured only for a loopback origin, so it can never send the program's
// requests to another machine.

#include <QString>
#include <QStringList>

namespace korvi {

QString cloud_api_base();        // cloud origin + "/korviwallet"
QString version_manifest_url();  // download origin + "/dl.php?file=tools/version.json"
QString download_package_url();  // download origin + "/dl.php?file=tools/KorviWallet.zip": the default download link
QString heartbeat_url();         // download origin + "/heartbeat.php"

// The maker's web site ("https://korviwallet.app"), its host and the download page on it.
QString website_url();
QString website_host();
QString download_page_url();  // website + "/blog/wallet"

// The hosts a download link may point at: the web domain, its "www" host and
// the download host of the build, lower case. The test hook never adds one.
QStringList allowed_download_hosts();

// True for an https address with a host, and for plain http only to a
// loopback host (127.0.0.0/8, ::1, localhost).
bool is_allowed_service_url(const QString &url);

}  // namespace korvi
