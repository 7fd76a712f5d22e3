// Two service processes on one database serve the same accounts: a write
// through one is seen through the other at once; many clients writing
// through both lose nothing and duplicate nothing; and of clients racing for
// the same settlement, name, rename or upload exactly one wins.
#include <latch>
#include <map>
#include <set>
#include <thread>

#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

// An empty subclass naming the suite; the store comes from CloudTest's parameter.
class MultiProcessTest : public CloudTest {};

TEST_P(MultiProcessTest, TwoProcessesSeeEachOthersWritesAtOnce) {
    // A second server process opened on the fixture's database, alongside the fixture's own
    // server.
    ServerProcess other(*db);
    // A token from one process works on the other.
    EXPECT_EQ(other.get(api("/me"), token).status, 200);
    std::string token2 = other.login("alice@example.com", "alice-pass");

    // Even i writes through the fixture's process and reads through the other; odd i does the
    // reverse. After write i the list must hold i + 1 wallets with the newest last, so the other
    // process sees each write with no delay.
    for (int i = 0; i < 20; ++i) {
        const ServerProcess &writer = i % 2 ? other : *server;
        const ServerProcess &reader = i % 2 ? *server : other;
        const std::string &t = i % 2 ? token2 : token;
        Reply w = writer.post(api("/wallets"), {{"name", "W" + std::to_string(i)}}, t);
        ASSERT_EQ(w.status, 201);
        ojson list = reader.get(api("/wallets"), t).body;
        ASSERT_EQ(list.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(list.back()["name"], "W" + std::to_string(i));
    }
    // body[0] is W0, the first wallet created.
    std::int64_t id = server->get(api("/wallets"), token).body[0]["id"];
    ASSERT_EQ(other.put(api("/wallets/" + std::to_string(id)), {{"name", "Renamed"}}, token2).status, 200);
    EXPECT_EQ(server->get(api("/wallets"), token).body[0]["name"], "Renamed");
    // A duplicate is refused whichever process is asked.
    EXPECT_EQ(server->post(api("/wallets"), {{"name", "W1"}}, token).status, 409);
    EXPECT_EQ(other.post(api("/wallets"), {{"name", "W1"}}, token2).status, 409);
}

// An even count, so race() sends four clients through each process.
constexpr int CLIENTS = 8;

// Runs `request(client)` from CLIENTS threads released at once, half of them
// through each process; answers the statuses by count.
std::map<int, int> race(const ServerProcess &a, const ServerProcess &b,
                        const std::function<Reply(const ServerProcess &, int client)> &request) {
    // Each thread blocks on the latch until all CLIENTS have arrived, so the requests start
    // together. The mutex is needed because the threads add to the map concurrently.
    std::latch start(CLIENTS);
    std::mutex mu;
    std::map<int, int> statuses;
    std::vector<std::thread> threads;
    for (int c = 0; c < CLIENTS; ++c) {
        threads.emplace_back([&, c] {
            start.arrive_and_wait();
            Reply r = request(c % 2 ? b : a, c);
            std::lock_guard lock(mu);
            ++statuses[r.status];
        });
    }
    for (auto &t : threads) t.join();
    return statuses;
}

TEST_P(MultiProcessTest, ManyClientsThroughTwoProcessesLoseAndDuplicateNothing) {
    ServerProcess other(*db);
    // 8 clients × 30 requests = 240 posts. There is no latch here; load comes from the clients
    // overlapping.
    constexpr int EACH = 30;
    std::vector<std::thread> threads;
    std::atomic<int> refused{0};
    for (int c = 0; c < CLIENTS; ++c) {
        threads.emplace_back([&, c] {
            for (int i = 0; i < EACH; ++i) {
                // (c + i) % 2 switches process on every request, and neighbouring clients start on
                // different processes.
                const ServerProcess &s = (c + i) % 2 ? other : *server;
                // When i is divisible by 3 the post is an Income for Salary, otherwise an Expense
                // for Food. Each note "c<c>-<i>" is unique, so a lost or duplicated row shows in
                // the note count.
                Reply r = s.post(api("/transactions"),
                                 {{"date", "2024-06-01"}, {"type", i % 3 ? "Expense" : "Income"}, {"category", i % 3 ? "Food" : "Salary"},
                                  {"amount", 100 * (c + 1) + i}, {"wallet", "Cash"},
                                  {"note", "c" + std::to_string(c) + "-" + std::to_string(i)}},
                                 token);
                if (r.status != 201) ++refused;
            }
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(refused, 0);

    // Income adds and Expense subtracts, e.g. c = 0, i = 0 gives +100 and c = 0, i = 1 gives −101.
    // Every amount is an integer, so the double sum is exact and can be compared with ==.
    double want_balance = 0;
    for (int c = 0; c < CLIENTS; ++c)
        for (int i = 0; i < EACH; ++i) want_balance += (i % 3 ? -1 : 1) * (100.0 * (c + 1) + i);
    // Both processes must report the same 240 rows, with distinct notes and distinct ids and the
    // expected balance.
    for (const ServerProcess *s : {server.get(), &other}) {
        std::set<std::string> notes;
        std::set<std::int64_t> ids;
        double balance = 0;
        const auto rows = all_transactions(*s, token);
        for (const auto &r : rows) {
            notes.insert(r["note"].get<std::string>());
            ids.insert(r["id"].get<std::int64_t>());
            balance += (r["type"] == "Income" ? 1 : -1) * r["amount"].get<double>();
        }
        EXPECT_EQ(rows.size(), static_cast<size_t>(CLIENTS * EACH));
        EXPECT_EQ(notes.size(), rows.size());
        EXPECT_EQ(ids.size(), rows.size());
        EXPECT_EQ(balance, want_balance);
    }
}

TEST_P(MultiProcessTest, OfClientsRacingForTheSameThingExactlyOneWins) {
    ServerProcess other(*db);
    // Exactly one request gets the winning status and the other seven get 409. Any other status,
    // such as a 500, makes the maps differ.
    auto winners_and_losers = [](const std::map<int, int> &statuses, int win) {
        return statuses == std::map<int, int>{{win, 1}, {409, CLIENTS - 1}};
    };

    // One settlement of one debt.
    Reply debt = server->post(api("/debts"), {{"person", "Ko Aung"}, {"direction", "owed_to_me"}, {"amount", 5000}}, token);
    ASSERT_EQ(debt.status, 201) << debt.raw;
    const std::string settle = api("/debts/" + std::to_string(debt.body["id"].get<std::int64_t>()) + "/settle");
    auto statuses = race(*server, other, [&](const ServerProcess &s, int) {
        return s.post(settle, {{"wallet", "Cash"}, {"date", "01/06/2024"}}, token);
    });
    EXPECT_TRUE(winners_and_losers(statuses, 200)) << ::testing::PrintToString(statuses);
    // Only the winning settlement records a transaction; the seven refused ones record none.
    EXPECT_EQ(all_transactions(*server, token).size(), 1u) << "one settlement, one transaction";

    // One wallet of one name.
    statuses = race(*server, other, [&](const ServerProcess &s, int) { return s.post(api("/wallets"), {{"name", "Race"}}, token); });
    EXPECT_TRUE(winners_and_losers(statuses, 201)) << ::testing::PrintToString(statuses);

    // Eight wallets renamed to one name: one rename goes through.
    std::vector<std::int64_t> ids;
    // The eight wallets are made one by one before the race, so each client renames its own wallet
    // to the same target name.
    for (int c = 0; c < CLIENTS; ++c) {
        Reply w = server->post(api("/wallets"), {{"name", "Rename " + std::to_string(c)}}, token);
        ASSERT_EQ(w.status, 201) << w.raw;
        ids.push_back(w.body["id"].get<std::int64_t>());
    }
    statuses = race(*server, other, [&](const ServerProcess &s, int c) {
        return s.put(api("/wallets/" + std::to_string(ids[c])), {{"name", "Winner"}}, token);
    });
    EXPECT_TRUE(winners_and_losers(statuses, 200)) << ::testing::PrintToString(statuses);
    // Every name must appear once: one "Winner", one "Race", and the seven losing wallets keep
    // their "Rename c" names.
    std::map<std::string, int> names;
    for (const auto &w : other.get(api("/wallets"), token).body) ++names[w["name"].get<std::string>()];
    EXPECT_EQ(names["Winner"], 1);
    EXPECT_EQ(names["Race"], 1);
    for (const auto &[name, n] : names) EXPECT_EQ(n, 1) << name;

    // One upload into an empty account.
    add_user(*db, "bob@example.com", "bob-pass-1");
    const std::string bob = server->login("bob@example.com", "bob-pass-1");
    const ojson doc = {{"transactions", ojson::array({
        {{"date", "05/03/2024"}, {"type", "Expense"}, {"category", "Food"}, {"amount", 2500}, {"wallet", "Cash"}},
        {{"date", "06/03/2024"}, {"type", "Income"}, {"category", "Salary"}, {"amount", 90000}, {"wallet", "Cash"}}})}};
    statuses = race(*server, other, [&](const ServerProcess &s, int) { return s.post(api("/migrate"), doc, bob); });
    EXPECT_TRUE(winners_and_losers(statuses, 200)) << ::testing::PrintToString(statuses);
    // Two rows, not sixteen: only the winning upload wrote anything.
    EXPECT_EQ(all_transactions(other, bob).size(), 2u);
}

KORVI_BOTH_STORES(MultiProcessTest);

}  // namespace
}  // namespace korvi::cloud::testing
