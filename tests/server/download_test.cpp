// The download server's endpoints: the manifest, the package and the usage ping.
#include <sqlite3.h>

#include <fstream>

#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

// Runs the download server on files written into a fresh SQLite test database directory and checks
// its two routes. The file route serves only the manifest and, when a package path was given, the
// package. The usage ping checks four members and keeps at most one row per device and day. start
// writes both files each time but passes the package path only when asked, so a test can compare a
// server with and without it; heartbeat_rows counts stored pings straight from the database file.
class DownloadTest : public ::testing::Test {
protected:
    TestDatabase db{Store::sqlite};
    // The manifest is served byte for byte, so the test compares raw text.
    std::string manifest = R"({"version": "6.0.7", "codename": "Mars", "notes": "fixes"})";
    // 300003 bytes with a distinct end, so a truncated or padded answer fails the raw comparison.
    std::string package = std::string(300000, 'z') + "end";

    std::unique_ptr<ServerProcess> start(bool with_package) {
        std::ofstream(db.dir() / "version.json") << manifest;
        std::ofstream(db.dir() / "KorviWallet.zip", std::ios::binary) << package;
        std::vector<std::string> args{"--manifest", (db.dir() / "version.json").string()};
        if (with_package) args.insert(args.end(), {"--package", (db.dir() / "KorviWallet.zip").string()});
        return std::make_unique<ServerProcess>(db, args);
    }

    // Counts rows of the heartbeats table by opening cloud.db in the database directory with
    // SQLite.
    int heartbeat_rows() {
        sqlite3 *h = nullptr;
        sqlite3_open((db.dir() / "cloud.db").c_str(), &h);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM heartbeats", -1, &st, nullptr);
        sqlite3_step(st);
        int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
        return n;
    }
};

TEST_F(DownloadTest, ServesTheManifestAndThePackageOnly) {
    auto server = start(true);
    Reply m = server->get("/dl.php?file=tools/version.json");
    EXPECT_EQ(m.status, 200);
    EXPECT_EQ(m.raw, manifest);
    Reply p = server->get("/dl.php?file=tools/KorviWallet.zip");
    EXPECT_EQ(p.status, 200);
    EXPECT_EQ(p.raw, package);
    // Path traversal, a name without the directory prefix, a missing file parameter and an
    // unlisted name all answer 404.
    for (const char *other : {"/dl.php?file=tools/../version.json", "/dl.php?file=version.json", "/dl.php",
                              "/dl.php?file=tools/KorviWallet.exe"})
        EXPECT_EQ(server->get(other).status, 404) << other;

    // A second server without --package: the package is 404 while the manifest is still served.
    auto without = start(false);
    EXPECT_EQ(without->get("/dl.php?file=tools/KorviWallet.zip").status, 404);
    EXPECT_EQ(without->get("/dl.php?file=tools/version.json").status, 200);
}

TEST_F(DownloadTest, HeartbeatValidatesItsFourMembersAndKeepsOneRowPerDeviceAndDay) {
    auto server = start(false);
    const ojson ping = {{"device_id", "0123456789abcdef0123456789abcdef"}, {"version", "6.0.6"}, {"codename", "Mars"},
                        {"os", "Windows 10"}};
    Reply ok = server->post("/heartbeat.php", ping);
    EXPECT_EQ(ok.status, 204);
    EXPECT_TRUE(ok.raw.empty());
    // The same ping again still answers 204 but adds no row.
    EXPECT_EQ(server->post("/heartbeat.php", ping).status, 204);
    EXPECT_EQ(heartbeat_rows(), 1);
    // Another server process on the same database, started with a later day's timestamp, so the
    // same device's ping adds a second row.
    ServerProcess next_day(db, {}, "2024-06-16 08:00:00");
    EXPECT_EQ(next_day.post("/heartbeat.php", ping).status, 204);
    EXPECT_EQ(heartbeat_rows(), 2);

    // Each case changes one member, and a null value means the member is removed. Upper-case hex,
    // a short id with a dash, an empty or numeric version, a missing codename and a 500-character
    // os are all refused.
    struct Case {
        const char *member;
        ojson value;
    } cases[] = {
        {"device_id", "0123456789ABCDEF0123456789ABCDEF"},
        {"device_id", "0123-4567"},
        {"device_id", nullptr},
        {"version", ""},
        {"version", 6},
        {"codename", nullptr},
        {"os", std::string(500, 'x')},
    };
    for (auto &c : cases) {
        ojson body = ping;
        if (c.value.is_null())
            body.erase(c.member);
        else
            body[c.member] = c.value;
        Reply r = server->post("/heartbeat.php", body);
        EXPECT_EQ(r.status, 422) << body.dump();
        EXPECT_TRUE(r.body["detail"].is_array());
    }
    // A body that is not JSON is 422 too, and none of the refused pings was stored.
    EXPECT_EQ(server->call("POST", "/heartbeat.php", "not json").status, 422);
    EXPECT_EQ(heartbeat_rows(), 2);
}

}  // namespace
}  // namespace korvi::cloud::testing
