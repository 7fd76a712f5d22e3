// Transactions come in pages of at most 500, newest date first, then highest
// id; the client stops at the first page shorter than 500.
#include <sqlite3.h>

#include <algorithm>

#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

struct PagingCase {
    Store store;
    int count;
    int requests;  // pages the client asks for
};

class PagingTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagingTest, ClientPagingSeesEveryRowOnceInOrder) {
    const PagingCase pc = GetParam();
    if (pc.store == Store::postgres && !std::getenv("KORVI_TEST_PG_URI")) GTEST_SKIP() << "KORVI_TEST_PG_URI is not set";
    TestDatabase db(pc.store);
    add_user(db, "alice@example.com", "alice-pass");
    ServerProcess server(db);
    std::string token = server.login("alice@example.com", "alice-pass");

    // Uploaded in one go; dates repeat so that the id decides within a day.
    ojson txs = ojson::array();
    for (int i = 0; i < pc.count; ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/2023", 1 + i % 28, 1 + (i / 28) % 12);
        txs.push_back({{"date", date}, {"type", "Expense"}, {"category", "Food"}, {"amount", i}, {"note", nullptr},
                       {"wallet", "Cash"}, {"currency", "Ks"}, {"created_at", nullptr}});
    }
    Reply up = server.post(api("/migrate"), {{"transactions", txs}}, token);
    ASSERT_EQ(up.status, 200) << up.raw;
    ASSERT_EQ(up.body["imported"]["transactions"], pc.count);

    std::vector<ojson> rows;
    int requests = 0;
    for (int offset = 0;; offset += 500) {
        Reply page = server.get(api("/transactions?limit=500&offset=" + std::to_string(offset)), token);
        ++requests;
        ASSERT_EQ(page.status, 200) << page.raw;
        ASSERT_TRUE(page.body.is_array());
        for (auto &r : page.body) rows.push_back(r);
        if (page.body.size() < 500) break;
    }
    EXPECT_EQ(requests, pc.requests);
    ASSERT_EQ(rows.size(), static_cast<size_t>(pc.count));
    std::set<std::int64_t> ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        ids.insert(rows[i]["id"].get<std::int64_t>());
        if (i == 0) continue;
        auto iso = [](const ojson &r) {  // DD/MM/YYYY -> YYYYMMDD
            std::string d = r["date"];
            return d.substr(6, 4) + d.substr(3, 2) + d.substr(0, 2);
        };
        auto prev = std::make_pair(iso(rows[i - 1]), rows[i - 1]["id"].get<std::int64_t>());
        auto cur = std::make_pair(iso(rows[i]), rows[i]["id"].get<std::int64_t>());
        ASSERT_GT(prev, cur) << "at row " << i;
    }
    EXPECT_EQ(ids.size(), rows.size());
}

std::vector<PagingCase> paging_cases() {
    std::vector<PagingCase> out;
    for (Store s : {Store::sqlite, Store::postgres})
        for (auto [count, requests] : {std::pair{0, 1}, {499, 1}, {500, 2}, {1000, 3}, {1001, 3}})
            out.push_back({s, count, requests});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Counts, PagingTest, ::testing::ValuesIn(paging_cases()),
                         [](const ::testing::TestParamInfo<PagingCase> &info) {
                             return std::string(info.param.store == Store::sqlite ? "SQLite_" : "PostgreSQL_") +
                                    std::to_string(info.param.count);
                         });

// Deep pages start after anchors recorded by earlier reads. Writes move rows
// between pages, so every probe is checked against a model of the account,
// through two server processes, with a second user writing in between.
class AnchoredPagingTest : public CloudTest {
protected:
    using Key = std::pair<std::string, std::int64_t>;  // YYYYMMDD, id
    static std::string iso(const std::string &d) { return d.substr(6, 4) + d.substr(3, 2) + d.substr(0, 2); }

    // Uploads `count` transactions on `days` distinct dates (many ties, so the
    // id decides), then reads the whole account in pages of 500 and checks it
    // is every row once, in order; answers that order as the model.
    std::vector<Key> upload_and_read(const ServerProcess &s, const std::string &t, int count, int first_day) {
        ojson txs = ojson::array();
        for (int i = 0; i < count; ++i) {
            char date[16];
            std::snprintf(date, sizeof date, "%02d/03/2023", first_day + i % 5);
            txs.push_back({{"date", date}, {"type", "Expense"}, {"category", "Food"}, {"amount", i}, {"wallet", "Cash"}});
        }
        Reply up = s.post(api("/migrate"), {{"wallets", {{{"name", "Cash"}}}}, {"transactions", txs}}, t);
        EXPECT_EQ(up.status, 200) << up.raw;
        std::vector<Key> rows;
        for (int offset = 0;; offset += 500) {
            Reply page = s.get(api("/transactions?limit=500&offset=" + std::to_string(offset)), t);
            EXPECT_EQ(page.status, 200) << page.raw;
            for (auto &r : page.body) rows.emplace_back(iso(r["date"]), r["id"].get<std::int64_t>());
            if (page.body.size() < 500) break;
        }
        EXPECT_EQ(rows.size(), static_cast<size_t>(count));
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), std::greater<>())) << "rows out of order";
        EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "a row seen twice";
        return rows;
    }

    // Every probe page of `model` (sorted newest first) through `s`.
    void expect_pages(const ServerProcess &s, const std::string &t, std::vector<Key> model, const std::string &when) {
        std::sort(model.begin(), model.end(), std::greater<>());
        static const std::pair<int, int> probes[] = {{500, 0},   {500, 500}, {500, 1000}, {100, 550},
                                                     {50, 1150}, {7, 1003},  {500, 100},  {100, 1100}};
        for (auto [limit, offset] : probes) {
            Reply page = s.get(api("/transactions?limit=" + std::to_string(limit) + "&offset=" + std::to_string(offset)), t);
            ASSERT_EQ(page.status, 200) << page.raw;
            std::vector<Key> got, want;
            for (auto &r : page.body) got.emplace_back(iso(r["date"]), r["id"].get<std::int64_t>());
            for (size_t i = offset; i < model.size() && i < static_cast<size_t>(offset + limit); ++i)
                want.push_back(model[i]);
            ASSERT_EQ(got, want) << when << ": limit " << limit << " offset " << offset;
        }
    }
};

TEST_P(AnchoredPagingTest, DeepPagesFollowEveryWriteOfBothUsersThroughTwoProcesses) {
    ServerProcess other(*db);
    add_user(*db, "bob@example.com", "bob-pass");
    std::string bob = other.login("bob@example.com", "bob-pass");
    std::vector<Key> alice_rows = upload_and_read(*server, token, 1200, 10);
    std::vector<Key> bob_rows = upload_and_read(other, bob, 1199, 12);  // same dates, other ids
    expect_pages(*server, token, alice_rows, "after upload");
    expect_pages(other, token, alice_rows, "after upload, other process");
    expect_pages(*server, bob, bob_rows, "bob after upload");

    auto post = [&](const ServerProcess &s, const std::string &t, const char *date, std::vector<Key> &model) {
        Reply r = s.post(api("/transactions"),
                         {{"date", date}, {"type", "Income"}, {"category", "Pay"}, {"amount", 5}, {"wallet", "Cash"}}, t);
        ASSERT_EQ(r.status, 201) << r.raw;
        model.emplace_back(iso(date), r.body["id"].get<std::int64_t>());
    };
    auto move = [&](const ServerProcess &s, std::vector<Key> &model, size_t at, const char *date) {
        std::sort(model.begin(), model.end(), std::greater<>());
        Reply r = s.put(api("/transactions/" + std::to_string(model[at].second)),
                        {{"date", date}, {"type", "Expense"}, {"category", "Food"}, {"amount", 1}, {"wallet", "Cash"}},
                        token);
        ASSERT_EQ(r.status, 200) << r.raw;
        model[at].first = iso(date);
    };

    // Each write shifts the rows behind it; the deep pages read before must not be reused.
    post(other, token, "12/03/2023", alice_rows);  // a middle date, through the other process
    expect_pages(*server, token, alice_rows, "after a write in the middle");
    post(*server, bob, "31/12/2024", bob_rows);  // bob's write leaves alice's pages as they are
    expect_pages(other, token, alice_rows, "after bob's write");
    expect_pages(*server, bob, bob_rows, "bob after his write");

    std::sort(alice_rows.begin(), alice_rows.end(), std::greater<>());
    Reply del = server->del(api("/transactions/" + std::to_string(alice_rows[700].second)), token);
    ASSERT_EQ(del.status, 200) << del.raw;
    alice_rows.erase(alice_rows.begin() + 700);
    post(*server, token, "01/01/2025", alice_rows);  // same count as before, every row one further
    expect_pages(other, token, alice_rows, "after a delete and a newest write");
    move(other, alice_rows, 1150, "01/02/2025");  // from the last page to the first
    expect_pages(*server, token, alice_rows, "after moving a row to the top");
    move(*server, alice_rows, 20, "01/03/2023");  // from the first page to the last
    expect_pages(other, token, alice_rows, "after moving a row to the bottom");

    // A rename rewrites rows without moving them: the pages show the new name.
    std::int64_t cash = server->get(api("/wallets"), token).body[0]["id"];
    ASSERT_EQ(server->put(api("/wallets/" + std::to_string(cash)), {{"name", "Purse"}}, token).status, 200);
    expect_pages(other, token, alice_rows, "after a rename");
    Reply deep = other.get(api("/transactions?limit=500&offset=700"), token);
    ASSERT_EQ(deep.status, 200);
    for (auto &r : deep.body) ASSERT_EQ(r["wallet"], "Purse");
    expect_pages(*server, bob, bob_rows, "bob at the end");

    if (GetParam() == Store::sqlite) {
        // The anchors exist, belong to their user's own rows, and are of the current version only.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(db->url().substr(7).c_str(), &raw), SQLITE_OK);
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> conn(raw, sqlite3_close);
        auto count = [&](const char *sql) {
            sqlite3_stmt *st = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(conn.get(), sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(conn.get());
            sqlite3_step(st);
            int n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            return n;
        };
        EXPECT_GT(count("SELECT COUNT(*) FROM page_anchors"), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM page_anchors a LEFT JOIN transactions t ON t.id = a.tx_id "
                        "AND t.user_id = a.user_id AND t.date = a.date WHERE t.id IS NULL"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM page_anchors a JOIN tx_versions v ON v.user_id = a.user_id "
                        "WHERE a.version <> v.version"),
                  0);
    }
}

KORVI_BOTH_STORES(AnchoredPagingTest);

// A database made before pages had their covering index opens with its rows
// and leaves with the new index in place of the old one.
TEST(PageIndexTest, AnOlderDatabaseGetsTheNewIndexAndKeepsItsRows) {
    TestDatabase db(Store::sqlite);
    add_user(db, "alice@example.com", "alice-pass");
    auto sql = [&](const char *text) {
        sqlite3 *raw = nullptr;
        EXPECT_EQ(sqlite3_open(db.url().substr(7).c_str(), &raw), SQLITE_OK);
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> conn(raw, sqlite3_close);
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(conn.get(), text, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(conn.get());
        std::string out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    const ojson rows = {{{"date", "02/03/2023"}, {"type", "Expense"}, {"category", "Food"}, {"amount", 1}, {"wallet", "Cash"}},
                        {{"date", "01/03/2023"}, {"type", "Income"}, {"category", "Pay"}, {"amount", 2}, {"wallet", "Cash"}}};
    {
        ServerProcess first(db);
        Reply up = first.post(api("/migrate"), {{"transactions", rows}}, first.login("alice@example.com", "alice-pass"));
        ASSERT_EQ(up.status, 200) << up.raw;
    }
    sql("DROP INDEX idx_transactions_rows");
    sql("CREATE INDEX idx_transactions_page ON transactions(user_id, date, id)");

    ServerProcess again(db);
    Reply page = again.get(api("/transactions?limit=500&offset=0"), again.login("alice@example.com", "alice-pass"));
    ASSERT_EQ(page.status, 200) << page.raw;
    ASSERT_EQ(page.body.size(), 2u);
    EXPECT_EQ(page.body[0]["date"], "02/03/2023");
    EXPECT_EQ(page.body[1]["category"], "Pay");
    EXPECT_EQ(sql("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'transactions' ORDER BY name"),
              "idx_transactions_rows");
}

}  // namespace
}  // namespace korvi::cloud::testing
