// The download server's two endpoints at the site root: the update manifest
// and package (dl.php) and the daily usage ping (heartbeat.php).
#include <filesystem>
#include <fstream>

#include "server/api.h"
#include "server/service_clock.h"

namespace korvi::cloud {

namespace {

// Upper bound on the length of version, codename and os in a heartbeat, counted as
// std::string::size (bytes); a longer value is listed as a problem.
constexpr size_t MAX_PING_TEXT = 200;

// Answers 404 through fail; the Call is not used.
void not_found(Call &c) { fail(404, "Not found"); (void)c; }

// Sends the file named by opts.manifest whole, read in binary mode, as JSON. Cache-Control
// no-cache makes caches revalidate before reusing it.
void serve_manifest(Call &c) {
    std::ifstream in(c.app.opts.manifest, std::ios::binary);
    if (c.app.opts.manifest.empty() || !in) not_found(c);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    c.res.status = 200;
    c.res.set_header("Cache-Control", "no-cache");
    c.res.set_content(std::move(body), "application/json");
}

void serve_package(Call &c) {
    std::error_code ec;
    // The error_code overload of file_size sets ec for a missing or unreadable file instead of
    // throwing, and the size it returns is handed to send_file.
    const auto size = std::filesystem::file_size(c.app.opts.package, ec);
    if (c.app.opts.package.empty() || ec) not_found(c);
    c.res.status = 200;
    c.res.set_header("Content-Disposition", "attachment; filename=\"KorviWallet.zip\"");
    c.res.send_file(c.app.opts.package, size, "application/zip");
}

// Only these two exact values of the file parameter are served; any other value gets 404.
void download(Call &c) {
    const std::string file = c.req.param("file");
    if (file == "tools/version.json") return serve_manifest(c);
    if (file == "tools/KorviWallet.zip") return serve_package(c);
    not_found(c);
}

bool is_device_id(const std::string &s) {
    // Exactly 32 characters from 0-9 and a-f; upper-case hex such as "ABCD…" is rejected.
    if (s.size() != 32) return false;
    for (char ch : s)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

void heartbeat(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string device_id = f.text("device_id"), version = f.text("version"), codename = f.text("codename"),
                os = f.text("os");
    // The content checks run only when the fields were read without problems, so a wrong-typed
    // field is not also reported as invalid.
    if (problems.empty()) {
        if (!is_device_id(device_id)) problems.push_back("device_id: must be 32 lower-case hexadecimal characters");
        if (version.empty() || version.size() > MAX_PING_TEXT) problems.push_back("version: must be a short text");
        if (codename.size() > MAX_PING_TEXT) problems.push_back("codename: must be a short text");
        if (os.size() > MAX_PING_TEXT) problems.push_back("os: must be a short text");
    }
    check_problems(problems);
    // One timestamp feeds both the day key (its first ten characters) and received_at, so a later
    // ping from the same device on the same day overwrites that day's row.
    std::string now = now_utc_timestamp();
    c.db().exec(
        "INSERT INTO heartbeats (device_id, day, version, codename, os, received_at) VALUES ($1, $2, $3, $4, $5, $6) "
        "ON CONFLICT (device_id, day) DO UPDATE SET version = excluded.version, codename = excluded.codename, "
        "os = excluded.os, received_at = excluded.received_at",
        {device_id, now.substr(0, 10), version, codename, os, now});
    c.res.status = 204;
}

}  // namespace

void add_download_routes(Router &router, App &app) {
    add_route(router, app, "GET", "/dl.php", Access::open, MAX_BODY, download);
    add_route(router, app, "POST", "/heartbeat.php", Access::open, MAX_BODY, heartbeat);
}

}  // namespace korvi::cloud
