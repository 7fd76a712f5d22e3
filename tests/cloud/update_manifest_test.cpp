// The version rule, the download-link check, the service addresses and the
// manifest fetched from a real korvi-cloud.
#include <gtest/gtest.h>

#include <stdexcept>

#include "cloud/http_client.h"
#include "cloud/service_urls.h"
#include "cloud/update_manifest.h"
#include "tests/cloud/download_peer.h"

using namespace korvi;
using korvi::testing::DownloadPeer;

namespace {

// Returns the message of the runtime_error that fetch_latest_version_info throws, or an empty
// string when the fetch succeeds, so a test can compare the failure reason as plain text.
std::string fetch_error(const std::string &agent = "KorviWallet/6.0.6") {
    try {
        fetch_latest_version_info(agent);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Only the first three dot-separated fields count, and spaces around a field are ignored. A field
// that is blank, not a number or too large reads as 0, as does a missing one: "6.x.2" gives 6.0.2,
// "99999999999.1" gives 0.1.0 and "v6" gives 0.0.0.
TEST(UpdateRules, VersionsCompareAsThreeNumbers) {
    struct Case { const char *text; VersionTriple v; };
    const Case cases[] = {{"6.0.6", {6, 0, 6}},   {" 6.1 ", {6, 1, 0}}, {"7.0.0.1", {7, 0, 0}}, {"6.x.2", {6, 0, 2}},
                          {"6..1", {6, 0, 1}},    {"", {0, 0, 0}},      {"v6", {0, 0, 0}},      {"6.0.10", {6, 0, 10}},
                          {"6. 2 .3", {6, 2, 3}}, {"99999999999.1", {0, 1, 0}}};
    for (const auto &c : cases) EXPECT_EQ(parse_version(c.text), c.v) << c.text;
    EXPECT_GT(parse_version("6.0.10"), parse_version("6.0.9"));  // numbers, not text
    EXPECT_GT(parse_version("6.1"), parse_version("6.0.6"));
    EXPECT_EQ(parse_version("6.0.6.5"), parse_version("6.0.6"));
    EXPECT_LT(parse_version("6.0.5"), parse_version("6.0.6"));
}

// A link is kept only when its scheme is https and its host is one of the three listed hosts,
// compared without letter case or port. Any other link, the empty one included, is replaced by
// download_package_url().
TEST(UpdateRules, OnlyHttpsLinksOnTheMakersHostsAreOffered) {
    EXPECT_EQ(allowed_download_hosts(),
              QStringList({"korviwallet.app", "www.korviwallet.app", "download.korviwallet.app"}));
    const QString fallback = download_package_url();
    struct Case { QString link; bool kept; };
    const Case cases[] = {
        {"https://korviwallet.app/get/KorviWallet-6.1.zip", true},
        {"https://www.korviwallet.app/x", true},
        {"HTTPS://Download.KorviWallet.APP:8443/x.zip", true},  // letter case and port ignored
        {"http://korviwallet.app/x.zip", false},
        {"https://evil.example/x.zip", false},
        {"https://korviwallet.app.evil.example/x", false},
        {"https://korviwallet.app@evil.example/x", false},  // the host is evil.example
        {"ftp://korviwallet.app/x", false},
        {"javascript:alert(1)", false},
        {"not a link", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(safe_download_url(c.link), c.kept ? c.link : fallback) << c.link.toStdString();
}

TEST(UpdateRules, PlainHttpOnlyToThisComputerAndTheTestHookOnlyForLoopback) {
    struct Case { const char *url; bool allowed; };
    const Case cases[] = {{"https://download.korviwallet.app/x", true}, {"http://127.0.0.1:8080/x", true},
                          {"http://localhost/x", true},                 {"http://[::1]:9/x", true},
                          {"http://127.evil.example/x", false},         {"http://download.korviwallet.app/x", false},
                          {"ftp://127.0.0.1/x", false},                 {"https:///x", false}};
    for (const auto &c : cases) EXPECT_EQ(is_allowed_service_url(c.url), c.allowed) << c.url;

    // The override is saved here and written back afterwards, so later tests see the same
    // environment.
    const QByteArray old = qgetenv("KORVI_SERVICE_ORIGIN");
    qputenv("KORVI_SERVICE_ORIGIN", "http://127.0.0.1:4567/");
    EXPECT_EQ(version_manifest_url(), "http://127.0.0.1:4567/dl.php?file=tools/version.json");
    EXPECT_EQ(heartbeat_url(), "http://127.0.0.1:4567/heartbeat.php");
    // An override that is not a loopback address is ignored, and every service address falls back
    // to its built-in https form.
    for (const char *elsewhere : {"https://evil.example", "http://127.evil.example"}) {
        qputenv("KORVI_SERVICE_ORIGIN", elsewhere);
        EXPECT_EQ(version_manifest_url(), "https://download.korviwallet.app/dl.php?file=tools/version.json");
        EXPECT_EQ(cloud_api_base(), "https://cloud.korviwallet.app/korviwallet");
    }
    qputenv("KORVI_SERVICE_ORIGIN", old);
    // Requests never go out to a refused address.
    HttpReply r = http_send({.url = "http://download.korviwallet.app/x"});
    EXPECT_FALSE(r.ok());
    // Status 0 means no answer came back: http_send refuses the plain-http address before sending
    // and names the refusal in error.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("Refused"), std::string::npos);
}

// Fields are trimmed, a numeric version becomes text, null or absent fields become empty strings,
// and an invalid UTF-8 byte becomes the replacement character. Only input that is not an object
// with a version fails.
TEST(UpdateManifestFetch, ReadsTheManifestTheServerHolds) {
    DownloadPeer peer;
    struct Case { std::string body; UpdateManifest want; };
    const Case cases[] = {
        {R"({"version": " 6.0.10 ", "codename": "Mars", "notes": "Faster charts\nFixes", "download_url": "https://www.korviwallet.app/a.zip"})",
         {"6.0.10", "Mars", "Faster charts\nFixes", "https://www.korviwallet.app/a.zip"}},
        {R"({"version": 6.1, "notes": null})", {"6.1", "", "", ""}},
        {R"({"version": ""})", {"", "", "", ""}},
        {"{\"version\": \"6.2\", \"notes\": \"bad \xff byte\"}", {"6.2", "", "bad \xef\xbf\xbd byte", ""}},
    };
    for (const auto &c : cases) {
        peer.write_manifest(c.body);
        UpdateManifest m = fetch_latest_version_info("KorviWallet/6.0.6");
        EXPECT_EQ(m.version, c.want.version) << c.body;
        EXPECT_EQ(m.codename, c.want.codename) << c.body;
        EXPECT_EQ(m.notes, c.want.notes) << c.body;
        EXPECT_EQ(m.download_url, c.want.download_url) << c.body;
    }
    for (const char *invalid : {R"({"codename": "Mars"})", "[1, 2]", "not json", "", R"("6.0.7")"}) {
        peer.write_manifest(invalid);
        EXPECT_EQ(fetch_error(), "Invalid version.json") << invalid;
    }
    // The four good and five bad manifests make nine fetches, each a GET of the manifest file on
    // the peer.
    EXPECT_EQ(peer.requests("GET /dl.php?file", 9), 9);
}

TEST(UpdateManifestFetch, FailuresCarryTheirReason) {
    DownloadPeer peer;
    // Over two MiB of leading spaces comes before a valid manifest, so the size alone makes the
    // fetch fail.
    peer.write_manifest(std::string(2 << 20, ' ') + R"({"version": "6.1"})");
    EXPECT_EQ(fetch_error(), "The answer is too long");
    // With the manifest file gone the peer answers 404, which is reported as the bare status.
    std::filesystem::remove(peer.db().dir() / "version.json");
    EXPECT_EQ(fetch_error(), "HTTP 404");
    // With the peer stopped the connection fails, and the message names the address that was
    // tried.
    peer.stop();
    const std::string refused = fetch_error();
    EXPECT_NE(refused.find("127.0.0.1"), std::string::npos) << refused;
}
