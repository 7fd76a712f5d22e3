#pragma once
// The update manifest on the download server, the version rule and the one
// check a download link must pass before the program offers to open it.

#include <QString>

#include <compare>
#include <stop_token>
#include <string>
#include <string_view>

namespace korvi {

struct VersionTriple {
    int major = 0;
    int minor = 0;
    int patch = 0;
    auto operator<=>(const VersionTriple &) const = default;
};

// Trimmed, split at every "."; a piece that reads as a whole number gives it,
// any other piece 0; padded with zeros and cut to three: "6.1" -> 6.1.0,
// "7.0.0.1" -> 7.0.0, "6.x.2" -> 6.0.2.
VersionTriple parse_version(std::string_view text);

// The manifest's members as trimmed texts; an absent (or null) member is empty.
struct UpdateManifest {
    std::string version;
    std::string codename;
    std::string notes;
    std::string download_url;
};

// The body as the server sent it (undecodable UTF-8 replaced). Throws
// std::runtime_error("Invalid version.json") unless it is a JSON object with a
// `version` member.
UpdateManifest parse_update_manifest(std::string_view body);

// GET version_manifest_url() with the User-Agent and an 8-second limit.
// Throws std::runtime_error with the reason on any failure (no answer, an
// answer other than 2xx, a body that is not a manifest, a stop request).
UpdateManifest fetch_latest_version_info(const std::string &user_agent, std::stop_token stop = {});

// `link` when it is https on one of allowed_download_hosts() (letter case and
// port ignored), else download_package_url().
QString safe_download_url(const QString &link);

}  // namespace korvi
