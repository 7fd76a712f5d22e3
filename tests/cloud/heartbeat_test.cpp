// The daily usage ping against a real korvi-cloud: once a day, the id created
// once, the retries with their waits, silence on failure, the switch, and a
// stop that never waits for the network.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>

#include <future>

#include "cloud/heartbeat.h"
#include "store/clock.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/cloud/download_peer.h"
#include "tests/support/temp_app_data.h"

using namespace korvi;
using namespace std::chrono_literals;
using korvi::testing::DownloadPeer;

namespace {

class HeartbeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_clock(clock_);
        init_db();
    }

    // As the program starts it, with the waits recorded instead of slept.
    HeartbeatOptions options(const std::string &path = "/heartbeat.php") {
        return {.url = peer_.origin() + path,
                .version = "6.0.6",
                .codename = "Pelorin",
                .os = "Linux 6.1",
                .wait = [this](std::chrono::milliseconds d, std::stop_token) {
                    waits_.push_back(d);
                    return true;
                }};
    }
    std::string setting(const char *key) { return get_setting(key).value_or("<absent>"); }
    int pings(int expected = 0) { return peer_.requests("POST /heartbeat.php", expected); }

    // The server's rows: device id, version, codename, os.
    std::vector<std::string> server_row() {
        sqlite3 *h = nullptr;
        sqlite3_open((peer_.db().dir() / "cloud.db").c_str(), &h);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT device_id, version, codename, os FROM heartbeats", -1, &st, nullptr);
        std::vector<std::string> row;
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < 4; ++i) row.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        sqlite3_finalize(st);
        sqlite3_close(h);
        return row;
    }

    korvi::testing::TempAppData data_;
    std::shared_ptr<FixedClock> clock_ = std::make_shared<FixedClock>(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
    DownloadPeer peer_;
    std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(HeartbeatTest, OncePerDayWithTheIdCreatedOnce) {
    EXPECT_EQ(send_heartbeat(options()), HeartbeatResult::sent);
    const std::string id = setting("device_id");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromStdString(id)).hasMatch()) << id;
    EXPECT_EQ(setting("last_heartbeat_date"), "2024-06-15");
    EXPECT_EQ(pings(1), 1);
    EXPECT_EQ(server_row(), (std::vector<std::string>{id, "6.0.6", "Pelorin", "Linux 6.1"}));

    // A second start the same day sends nothing.
    EXPECT_EQ(send_heartbeat(options()), HeartbeatResult::already_sent_today);
    EXPECT_EQ(pings(), 1);

    // Next day, next version: the same id.
    clock_->set(QDateTime(QDate(2024, 6, 16), QTime(0, 5)));
    HeartbeatOptions next = options();
    next.version = "6.1.0";
    EXPECT_EQ(send_heartbeat(next), HeartbeatResult::sent);
    EXPECT_EQ(setting("device_id"), id);
    EXPECT_EQ(setting("last_heartbeat_date"), "2024-06-16");
    EXPECT_EQ(pings(2), 2);
    EXPECT_TRUE(waits_.empty());
}

TEST_F(HeartbeatTest, AnErrorStatusIsRetriedThreeTimesOneAndTwoSecondsApart) {
    EXPECT_EQ(send_heartbeat(options("/no-such-ping.php")), HeartbeatResult::failed);
    EXPECT_EQ(peer_.requests("POST /no-such-ping.php", 3), 3);
    EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms}));
    EXPECT_EQ(setting("last_heartbeat_date"), "<absent>");
    EXPECT_NE(setting("device_id"), "<absent>");  // kept for the next start
}

TEST_F(HeartbeatTest, WithoutNetworkNothingIsStoredAndTheNextStartTriesAgain) {
    peer_.stop();
    EXPECT_EQ(send_heartbeat(options()), HeartbeatResult::failed);
    EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms}));
    EXPECT_EQ(setting("last_heartbeat_date"), "<absent>");
    const std::string id = setting("device_id");

    peer_.start();
    EXPECT_EQ(send_heartbeat(options()), HeartbeatResult::sent);
    EXPECT_EQ(setting("last_heartbeat_date"), "2024-06-15");
    EXPECT_EQ(setting("device_id"), id);
}

TEST_F(HeartbeatTest, SwitchedOffSendsNothingNotEvenAnIdUntilSwitchedOn) {
    set_setting(USAGE_PING_SETTING, "0");
    EXPECT_EQ(send_heartbeat(options()), HeartbeatResult::switched_off);
    EXPECT_EQ(setting("device_id"), "<absent>");
    EXPECT_EQ(pings(), 0);
    set_setting(USAGE_PING_SETTING, "1");
    EXPECT_EQ(send_heartbeat(options()), HeartbeatResult::sent);
    EXPECT_EQ(pings(1), 1);
}

// A peer that takes the connection and never answers: only a stop ends the
// attempt before its 60-second limit.
TEST_F(HeartbeatTest, AStopEndsAnUnansweredAttemptAndAWaitAtOnce) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), len), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    HeartbeatOptions opt = options();
    opt.url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/heartbeat.php";
    opt.timeout_ms = 60000;

    std::stop_source stop;
    auto run = std::async(std::launch::async, [&] { return send_heartbeat(opt, stop.get_token()); });
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);  // the attempt has connected
    stop.request_stop();
    EXPECT_EQ(run.get(), HeartbeatResult::cancelled);
    EXPECT_TRUE(waits_.empty());
    EXPECT_EQ(setting("last_heartbeat_date"), "<absent>");
    close(fd);

    // The real wait between attempts ends at a stop too (an hour otherwise).
    std::stop_source later;
    std::jthread stopper([&] { later.request_stop(); });
    EXPECT_FALSE(wait_unless_stopped(std::chrono::hours(1), later.get_token()));
}

}  // namespace
