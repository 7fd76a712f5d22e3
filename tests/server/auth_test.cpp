// Sign-in, sessions, the dead-session details, the failed-login window and
// the password change.
#include <httplib.h>

#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

// Detail texts the service sends with a 401. The tests compare them exactly, so each must match
// the service's wording character for character.
constexpr const char *BAD_TOKEN = "Invalid or expired session token";
constexpr const char *NO_USER = "User no longer exists";
constexpr const char *NO_HEADER = "Missing or malformed authorization header";

// Every test here runs once per store, starting from the fixture's fresh database, running server
// and signed-in token.
class AuthTest : public CloudTest {};

TEST_P(AuthTest, LoginAnswersTokenAndForcedChangeFlag) {
    // The email has surrounding spaces and mixed case, so a 200 shows the service trims it and
    // matches it regardless of case.
    Reply r = server->post(api("/login"), {{"email", "  Alice@Example.COM "}, {"password", "alice-pass"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // The body is ordered JSON, so this checks both the exact keys and their order: token first,
    // then the flag.
    EXPECT_EQ(r.keys(), (std::vector<std::string>{"token", "must_change_password"}));
    EXPECT_EQ(r.body["token"].get<std::string>().size(), 64u);
    EXPECT_EQ(r.body["must_change_password"], false);
    EXPECT_EQ(server->get(api("/me"), r.body["token"]).status, 200);

    // An account created with a forced change must set a password before any data route.
    add_user(*db, "bob@example.com", "bob-pass", true);
    Reply b = server->post(api("/login"), {{"email", "bob@example.com"}, {"password", "bob-pass"}});
    ASSERT_EQ(b.status, 200);
    EXPECT_EQ(b.body["must_change_password"], true);
    std::string bt = b.body["token"];
    EXPECT_EQ(server->get(api("/me"), bt).status, 200);
    // This is 403, not 401: the token is valid, but the pending change blocks data routes until
    // the change succeeds.
    EXPECT_EQ(server->get(api("/wallets"), bt).status, 403);
    ASSERT_EQ(server->post(api("/change-password"), {{"current_password", "bob-pass"}, {"new_password", "bob-new-pass"}}, bt)
                  .status,
              200);
    EXPECT_EQ(server->get(api("/wallets"), bt).status, 200);
    Reply again = server->post(api("/login"), {{"email", "bob@example.com"}, {"password", "bob-new-pass"}});
    EXPECT_EQ(again.body["must_change_password"], false);
}

// Every credential failure must share one 401 detail, distinct from the dead-session texts. A body
// without an email is a 422 rather than a credential failure.
TEST_P(AuthTest, WrongCredentialsNeverLookLikeADeadSession) {
    struct Case {
        ojson body;
        int status;
    } cases[] = {
        {{{"email", "alice@example.com"}, {"password", "wrong-pass"}}, 401},
        {{{"email", "nobody@example.com"}, {"password", "alice-pass"}}, 401},
        {{{"email", "alice@example.com"}}, 401},  // an absent password is the empty text
        {{{"password", "alice-pass"}}, 422},
    };
    for (auto &c : cases) {
        Reply r = server->post(api("/login"), c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump();
        if (c.status == 401) {
            EXPECT_EQ(r.detail_text(), "Invalid email or password");
        }
    }
}

// Each malformed header is tried against several routes, since every route must apply the same
// check and give the same detail.
TEST_P(AuthTest, DeadSessionsAnswer401WithTheirDetail) {
    struct Case {
        std::string header;  // "" sends none
        const char *detail;
    } cases[] = {
        {"", NO_HEADER},
        {"Basic YWxpY2U6cGFzcw==", NO_HEADER},
        {"Bearer ", NO_HEADER},
        {"Bearer two words", NO_HEADER},
        {"Bearer not-a-token", BAD_TOKEN},
        {"Bearer " + std::string(64, 'a'), BAD_TOKEN},
    };
    for (auto &c : cases) {
        // A raw client is used because call can only send "Bearer " followed by a token, and these
        // cases need arbitrary or absent headers.
        httplib::Client cli("127.0.0.1", server->port());
        httplib::Headers h;
        if (!c.header.empty()) h.emplace("Authorization", c.header);
        for (const char *path : {"/me", "/wallets", "/transactions", "/migrate/status"}) {
            auto r = cli.Get(api(path), h);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401) << c.header << " " << path;
            EXPECT_EQ(ojson::parse(r->body)["detail"], c.detail) << c.header << " " << path;
        }
    }

    // A token whose account was removed.
    add_user(*db, "bob@example.com", "bob-pass");
    std::string bt = server->login("bob@example.com", "bob-pass");
    // Removing the account through the command line leaves its token behind, and that token must
    // then get the no-user detail rather than the bad-token one.
    ASSERT_EQ(run_cli({"user", "remove", "bob@example.com", "--db", db->url()}), 0);
    Reply gone = server->get(api("/wallets"), bt);
    EXPECT_EQ(gone.status, 401);
    EXPECT_EQ(gone.detail_text(), NO_USER);
}

TEST_P(AuthTest, SessionExpiresAfterNinetyIdleDays) {
    // The service keeps no state of its own: a restart with a later clock sees the same sessions.
    auto at = [&](const char *when) { server = std::make_unique<ServerProcess>(*db, std::vector<std::string>{}, when); };
    at("2024-09-12 09:00:00");  // 88 days 23 hours after the login
    ASSERT_EQ(server->get(api("/me"), token).status, 200);
    at("2024-09-20 00:00:00");  // 97 days after the login, but the use above renewed it
    ASSERT_EQ(server->get(api("/me"), token).status, 200);
    at("2024-12-19 00:00:01");  // 90 days and 1 second after the last use
    Reply r = server->get(api("/me"), token);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.detail_text(), BAD_TOKEN);
}

// Ten failures count toward the lock even with a success between them. The lock then refuses the
// right password too, even with the email in another case.
TEST_P(AuthTest, TenFailuresLockTheAddressForFifteenMinutes) {
    auto attempt = [&](const char *password) {
        return server->post(api("/login"), {{"email", "alice@example.com"}, {"password", password}}).status;
    };
    // A successful login in between is not counted.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("wrong"), 401);
    EXPECT_EQ(attempt("alice-pass"), 200);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("wrong"), 401);
    Reply locked = server->post(api("/login"), {{"email", "ALICE@example.com"}, {"password", "alice-pass"}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_FALSE(locked.detail_text().empty());
    // Other accounts are not affected.
    add_user(*db, "bob@example.com", "bob-pass");
    server->login("bob@example.com", "bob-pass");

    // Fourteen minutes after the fixed start time, a fresh process still refuses, so the lock is
    // kept in the store. One second past fifteen minutes, it lets the login through.
    server = std::make_unique<ServerProcess>(*db, std::vector<std::string>{}, "2024-06-15 10:14:00");
    EXPECT_EQ(attempt("alice-pass"), 429);
    server = std::make_unique<ServerProcess>(*db, std::vector<std::string>{}, "2024-06-15 10:15:01");
    EXPECT_EQ(attempt("alice-pass"), 200);
}

// A wrong current password gives 401 and a five-character new password gives 400. Six characters
// are accepted, which puts the minimum length at six.
TEST_P(AuthTest, ChangePasswordChecksAndRevokesOtherTokens) {
    std::string other = server->login("alice@example.com", "alice-pass");
    Reply wrong = server->post(api("/change-password"), {{"current_password", "nope"}, {"new_password", "abcdef"}}, token);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.detail_text(), "Current password is incorrect");
    Reply short_pw =
        server->post(api("/change-password"), {{"current_password", "alice-pass"}, {"new_password", "abcde"}}, token);
    EXPECT_EQ(short_pw.status, 400);
    EXPECT_EQ(server->get(api("/me"), other).status, 200);  // refusals revoke nothing

    ASSERT_EQ(
        server->post(api("/change-password"), {{"current_password", "alice-pass"}, {"new_password", "abcdef"}}, token)
            .status,
        200);
    // The token that made the change stays valid, while the account's other session is revoked and
    // the old password stops working.
    EXPECT_EQ(server->get(api("/me"), token).status, 200);
    Reply revoked = server->get(api("/me"), other);
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(revoked.detail_text(), BAD_TOKEN);
    EXPECT_EQ(server->post(api("/login"), {{"email", "alice@example.com"}, {"password", "alice-pass"}}).status, 401);
    server->login("alice@example.com", "abcdef");
}

// A log line keeps the method, the path, the status and, for a query, only the parameter names.
// Bodies, passwords and tokens must never appear.
TEST_P(AuthTest, LogHoldsOneLinePerRequestAndNoSecrets) {
    server->get(api("/transactions?limit=500&offset=0"), token);
    server->post(api("/wallets"), {{"name", "Secret Wallet"}}, token);
    const std::string login_line = "POST /korviwallet/api/login 200",
                      page_line = "GET /korviwallet/api/transactions?limit&offset 200",
                      wallet_line = "POST /korviwallet/api/wallets 201";
    // Waiting for all three lines, the wallet one included, makes the absence checks below run on
    // a log that already holds those requests.
    std::string log = server->log_with({login_line, page_line, wallet_line});
    EXPECT_EQ(log.find("alice-pass"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find("Secret Wallet"), std::string::npos);
    EXPECT_NE(log.find(login_line), std::string::npos) << log;
    EXPECT_NE(log.find(page_line), std::string::npos) << log;
}

// A non-loopback listen address without TLS settings makes serve exit with status 2. run_cli
// merges both streams into out, so the message may come from either.
TEST_P(AuthTest, RefusesPlainHttpOnOtherAddresses) {
    std::string out;
    EXPECT_EQ(run_cli({"serve", "--listen", "0.0.0.0:0", "--db", db->url()}, "", &out), 2);
    EXPECT_NE(out.find("TLS"), std::string::npos) << out;
}

// Instantiates every AuthTest case for SQLite and for PostgreSQL, named by store_name.
KORVI_BOTH_STORES(AuthTest);

}  // namespace
}  // namespace korvi::cloud::testing
