// korvi-cloud killed with SIGKILL in the middle of a write storm from many
// clients, then started again on the same database: every write it answered
// 2xx is there exactly once, nothing is there twice, and the SQLite file
// passes its integrity check. KORVI_SERVICE_KILL_TRIALS sets the number of
// kills per back-end (5 by default).
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

class ServiceCrashTest : public CloudTest {};

std::string sqlite_integrity(const std::string &url) {
    sqlite3 *db = nullptr;
    std::string result;
    if (sqlite3_open_v2(url.substr(7).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                result += reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    if (result.empty()) result = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return result;
}

TEST_P(ServiceCrashTest, AKillDuringAWriteStormLosesNoAnsweredWrite) {
    const char *env = std::getenv("KORVI_SERVICE_KILL_TRIALS");
    const int trials = env ? std::atoi(env) : 5;
    constexpr int CLIENTS = 8;
    std::mt19937 rng(GetParam() == Store::sqlite ? 61 : 62);
    std::set<std::string> answered;  // notes of every write answered 2xx, over all trials

    for (int trial = 0; trial < trials; ++trial) {
        // The kill comes once this many writes have been answered.
        const int kill_at = std::uniform_int_distribution<int>(10, 200)(rng);
        std::mutex mu;
        std::condition_variable cv;
        int answered_now = 0;
        std::vector<std::thread> clients;
        for (int c = 0; c < CLIENTS; ++c) {
            clients.emplace_back([&, c] {
                for (int i = 0;; ++i) {
                    const std::string note = "t" + std::to_string(trial) + "-c" + std::to_string(c) + "-" + std::to_string(i);
                    Reply r = server->post(api("/transactions"),
                                           {{"date", "2024-06-01"}, {"type", "Expense"}, {"category", "Food"},
                                            {"amount", 1 + i % 97}, {"wallet", "Cash"}, {"note", note}},
                                           token);
                    if (r.status / 100 != 2) {
                        // Only the kill stops a client: anything else is a refusal to explain.
                        EXPECT_EQ(r.status, 0) << r.raw;
                        return;
                    }
                    std::lock_guard lock(mu);
                    answered.insert(note);
                    ++answered_now;
                    cv.notify_all();
                }
            });
        }
        {
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return answered_now >= kill_at; });
        }
        ASSERT_EQ(kill(server->pid(), SIGKILL), 0);
        for (auto &t : clients) t.join();
        start_server();

        if (db->store() == Store::sqlite) {
            EXPECT_EQ(sqlite_integrity(db->url()), "ok") << "after kill " << trial;
        }
        std::map<std::string, int> seen;
        for (const auto &row : all_transactions(*server, token)) ++seen[row["note"].get<std::string>()];
        for (const auto &[note, times] : seen) EXPECT_EQ(times, 1) << note << " is there " << times << " times";
        int lost = 0;
        for (const auto &note : answered) lost += !seen.count(note);
        EXPECT_EQ(lost, 0) << "after kill " << trial << " of " << answered.size() << " answered writes";
        std::printf("%s kill %d: %zu answered writes so far, %zu rows, %d lost\n",
                    db->store() == Store::sqlite ? "SQLite" : "PostgreSQL", trial + 1, answered.size(),
                    seen.size(), lost);
        if (HasFailure()) break;
    }
}

KORVI_BOTH_STORES(ServiceCrashTest);

}  // namespace
}  // namespace korvi::cloud::testing
