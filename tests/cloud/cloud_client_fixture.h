#pragma once
// A real korvi-cloud on loopback (SQLite, or PostgreSQL with KORVI_TEST_PG_URI)
// with alice signed in, the program's cloud client pointed at it, a fresh local
// ledger, and a hand-driven clock for the transaction cache.

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "cloud/cloud_api.h"
#include "cloud/cloud_backend.h"
#include "cloud/secret_protect.h"
#include "cloud/session.h"
#include "cloud/tx_cache.h"
#include "store/clock.h"
#include "store/rates.h"
#include "store/schema.h"
#include "tests/cloud/session_fixture.h"
#include "tests/server/cloud_fixture.h"

namespace korvi::testing {

// Seconds of the cache's clock, moved by the tests.
inline std::atomic<double> fake_cache_seconds{1000.0};
inline double fake_cache_now() { return fake_cache_seconds.load(); }

class CloudClientTest : public cloud::testing::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        forget_cached_cloud_session();
        forget_cached_token_keys();
        m_origin.emplace("KORVI_SERVICE_ORIGIN", QByteArray(origin().c_str()));
        set_clock(m_clock);
        clear_rate_cache();
        init_db();
        install_cloud_backend();
        set_tx_cache_clock(&fake_cache_now);
        clear_cloud_tx_cache();
        consume_session_expired_notice();
    }
    void TearDown() override {
        clear_cloud_session();
        set_tx_cache_clock(nullptr);
        set_cloud_request_timeout(CLOUD_REQUEST_TIMEOUT);
        consume_session_expired_notice();
        forget_cached_cloud_session();
        forget_cached_token_keys();
        set_clock(nullptr);
        CloudTest::TearDown();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    void sign_in(bool cloud_mode = true) { save_cloud_session("alice@example.com", token, cloud_mode); }
    static void advance_cache_clock(double seconds) { fake_cache_seconds = fake_cache_seconds.load() + seconds; }

    // Lines of the server's log that begin with `prefix` ("GET /korviwallet/api/wallets "),
    // once every request made so far has been written: a marker request is
    // sent and waited for first.
    int requests(const std::string &prefix) {
        const std::string marker = "GET /korviwallet/api/me ";
        const int markers = count(marker) + 1;
        server->get(cloud::testing::api("/me"), token);
        for (int i = 0; i < 1000 && count(marker) < markers; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A request's line is written by the thread that answered it, after
        // the answer: on a loaded machine the marker's line can come first.
        // Read until the count has held still for a while.
        int seen = count(prefix);
        for (int still = 0, i = 0; still < 5 && i < 200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int now = count(prefix);
            still = now == seen ? still + 1 : 0;
            seen = now;
        }
        return seen;
    }
    int count(const std::string &prefix) const {
        std::istringstream in(server->log());
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::shared_ptr<FixedClock> m_clock =
        std::make_shared<FixedClock>(QDateTime(QDate(2024, 6, 15), QTime(16, 0, 0)));
    TempAppData m_app_data;
    QTemporaryDir m_keys;
    EnvOverride m_key_dir{"KORVI_KEY_DIR", (m_keys.path() + "/keys").toUtf8()};
    EnvOverride m_no_key_store{"KORVI_NO_SECRET_SERVICE", QByteArray("1")};
    std::optional<EnvOverride> m_origin;
};

}  // namespace korvi::testing
