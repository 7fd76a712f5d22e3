/*
 * Builds the service addresses from build-time origins. A loopback KORVI_SERVICE_ORIGIN may
 * replace the cloud and download origins but never the web site. URL checks accept https with any
 * host, and plain http only for a loopback host.
 */
#include "cloud/service_urls.h"

#include <QUrl>

namespace korvi {

namespace {

// A dotted IPv4 literal in 127.0.0.0/8 (not a name such as "127.example.com").
bool is_ipv4_loopback(const QString &host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || n < 0 || n > 255 || !p[0].isDigit()) return false;
    }
    return true;
}

bool is_loopback_host(const QString &host) {
    const QString h = host.toLower();
    // Compared lower-cased, so "LOCALHOST" matches. QUrl reports a bracketed "[::1]" host as
    // "::1".
    return h == QLatin1String("localhost") || h == QLatin1String("::1") || is_ipv4_loopback(h);
}

// KORVI_SERVICE_ORIGIN when it is a loopback http(s) origin, else empty.
QString origin_override() {
    const QString value = qEnvironmentVariable("KORVI_SERVICE_ORIGIN").trimmed();
    if (value.isEmpty()) return {};
    const QUrl url(value, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || !is_loopback_host(url.host())) return {};
    QString origin = value;
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    return origin;
}

QString download_origin() {
    const QString o = origin_override();
    return o.isEmpty() ? QStringLiteral(KORVI_DOWNLOAD_ORIGIN) : o;
}

}  // namespace

QString cloud_api_base() {
    const QString o = origin_override();
    // "/korviwallet" is appended whether or not the override applies.
    return (o.isEmpty() ? QStringLiteral(KORVI_CLOUD_ORIGIN) : o) + QStringLiteral("/korviwallet");
}

QString version_manifest_url() { return download_origin() + QStringLiteral("/dl.php?file=tools/version.json"); }
QString download_package_url() { return download_origin() + QStringLiteral("/dl.php?file=tools/KorviWallet.zip"); }
QString heartbeat_url() { return download_origin() + QStringLiteral("/heartbeat.php"); }

QString website_url() { return QStringLiteral(KORVI_WEBSITE_ORIGIN); }
QString website_host() { return QUrl(website_url()).host().toLower(); }
QString download_page_url() { return website_url() + QStringLiteral("/blog/wallet"); }

QStringList allowed_download_hosts() {
    const QString web = website_host();
    // Built from build constants only, so the override adds no host.
    return {web, QStringLiteral("www.") + web, QUrl(QStringLiteral(KORVI_DOWNLOAD_ORIGIN)).host().toLower()};
}

bool is_allowed_service_url(const QString &url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    // Any https address with a host passes; plain http passes only for a loopback host.
    if (u.scheme() == QLatin1String("https")) return true;
    return u.scheme() == QLatin1String("http") && is_loopback_host(u.host());
}

}  // namespace korvi
