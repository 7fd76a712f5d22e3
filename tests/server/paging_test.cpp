// Transactions come in pages of at most 500, newest date first, then highest
// id; the client stops at the first page shorter than 500.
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

}  // namespace
}  // namespace korvi::cloud::testing
