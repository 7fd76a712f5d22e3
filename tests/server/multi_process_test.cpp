// Two service processes on one database serve the same accounts: a write
// through one is seen through the other at once.
#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

class MultiProcessTest : public CloudTest {};

TEST_P(MultiProcessTest, TwoProcessesSeeEachOthersWritesAtOnce) {
    ServerProcess other(*db);
    // A token from one process works on the other.
    EXPECT_EQ(other.get(api("/me"), token).status, 200);
    std::string token2 = other.login("alice@example.com", "alice-pass");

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
    std::int64_t id = server->get(api("/wallets"), token).body[0]["id"];
    ASSERT_EQ(other.put(api("/wallets/" + std::to_string(id)), {{"name", "Renamed"}}, token2).status, 200);
    EXPECT_EQ(server->get(api("/wallets"), token).body[0]["name"], "Renamed");
    // A duplicate is refused whichever process is asked.
    EXPECT_EQ(server->post(api("/wallets"), {{"name", "W1"}}, token).status, 409);
    EXPECT_EQ(other.post(api("/wallets"), {{"name", "W1"}}, token2).status, 409);
}

KORVI_BOTH_STORES(MultiProcessTest);

}  // namespace
}  // namespace korvi::cloud::testing
