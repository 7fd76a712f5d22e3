/*
 * Fetches and parses the JSON update manifest, and turns version texts into comparable triples.
 * fetch_latest_version_info sends one GET with a fixed timeout and passes the body to
 * parse_update_manifest, which reads each member through member_text. safe_download_url checks a
 * link before it is offered.
 */
#include "cloud/update_manifest.h"

#include <QUrl>

#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "cloud/http_client.h"
#include "cloud/service_urls.h"
#include "store/text.h"

namespace korvi {

namespace {

constexpr long VERSION_CHECK_TIMEOUT_MS = 8000;  // NETWORK_TIMEOUT_VERSION_CHECK

int version_piece(std::string_view piece) {
    const std::string p = trim(piece);
    int n = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
    // The whole trimmed piece must parse: "12" gives 12, while "3a", "x", an empty piece or an
    // out-of-range number give 0.
    return ec == std::errc() && end == p.data() + p.size() && !p.empty() ? n : 0;
}

// A member as text: strings as they are, other values as JSON, null or absent empty.
std::string member_text(const nlohmann::json &obj, const char *name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return {};
    // Non-string values are serialized, so a numeric version 6 becomes the text "6".
    return trim(it->is_string() ? it->get<std::string>() : it->dump());
}

}  // namespace

VersionTriple parse_version(std::string_view text) {
    const std::string t = trim(text);
    std::vector<int> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = t.find('.', start);
        parts.push_back(version_piece(std::string_view(t).substr(start, dot == std::string::npos ? dot : dot - start)));
        if (dot == std::string::npos || parts.size() == 3) break;
        start = dot + 1;
    }
    // Short versions are padded: "6" gives 6.0.0.
    parts.resize(3, 0);
    return {parts[0], parts[1], parts[2]};
}

UpdateManifest parse_update_manifest(std::string_view body) {
    // The round trip through QString replaces malformed UTF-8, so such bytes do not make the JSON
    // parse fail.
    const QByteArray utf8 = QString::fromUtf8(body.data(), qsizetype(body.size())).toUtf8();
    // With exceptions off, a malformed body comes back discarded; that is no object, so the check
    // below throws.
    const auto doc = nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (!doc.is_object() || !doc.contains("version")) throw std::runtime_error("Invalid version.json");
    return {member_text(doc, "version"), member_text(doc, "codename"), member_text(doc, "notes"),
            member_text(doc, "download_url")};
}

UpdateManifest fetch_latest_version_info(const std::string &user_agent, std::stop_token stop) {
    HttpRequest req;
    req.url = version_manifest_url().toStdString();
    req.user_agent = user_agent;
    req.timeout_ms = VERSION_CHECK_TIMEOUT_MS;
    const HttpReply reply = http_send(req, stop);
    if (!reply.ok()) throw std::runtime_error(reply.failure());
    return parse_update_manifest(reply.body);
}

QString safe_download_url(const QString &link) {
    const QUrl url(link, QUrl::StrictMode);
    // StrictMode rejects malformed links; an invalid URL fails the https test and falls back to
    // the default.
    const bool https = url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (https && allowed_download_hosts().contains(url.host().toLower())) return link;
    return download_package_url();
}

}  // namespace korvi
