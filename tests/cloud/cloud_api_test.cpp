// The cloud API client: the query, headers and bodies it sends, the (ok, data)
// pair it makes of every answer, the dead-session rule, sign-in, probe,
// password change and upload, against a real korvi-cloud on loopback. The few
// answer shapes the service never sends (plain text, empty error bodies,
// padded details, a 2xx that is not JSON) come from a small listener of the
// test's own.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <QFile>

#include <mutex>
#include <thread>

#include "app/constants.h"
#include "store/ledger.h"
#include "store/paths.h"
#include "store/store_error.h"
#include "tests/cloud/cloud_client_fixture.h"

using namespace korvi;
using korvi::cloud::testing::api;
using korvi::testing::CloudClientTest;
using korvi::testing::EnvOverride;

namespace {

// encode_cloud_query drops pairs whose value is empty or absent and keeps the rest in the given
// order. Names and values are form-encoded: a space becomes "+", and "&", "+", "=" and "/" are
// percent-escaped, while letters, digits and "~._-" pass through. Non-ASCII letters are escaped as
// their UTF-8 bytes. When no pair is left the result is empty, so no "?" is added.
TEST(CloudQuery, DropsEmptyValuesAndFormEncodesTheRestInOrder) {
    struct Case {
        QueryParams params;
        std::string query;
    };
    const Case cases[] = {
        {{{"type", ""}, {"limit", "500"}}, "limit=500"},
        {{{"type", std::nullopt}, {"status", ""}}, ""},
        {{}, ""},
        {{{"q", "rice & tea"}, {"a b", "x+y=z"}}, "q=rice+%26+tea&a+b=x%2By%3Dz"},
        {{{"offset", "0"}, {"limit", "500"}}, "offset=0&limit=500"},
        {{{"n", "ငွေ/~._-"}}, "n=%E1%80%84%E1%80%BD%E1%80%B1%2F~._-"},
    };
    for (const auto &c : cases) EXPECT_EQ(encode_cloud_query(c.params), c.query) << c.query;
}

// _cloud_raise always throws. The exact SESSION_EXPIRED text, or one of three phrases compared
// without regard to case and surrounding blanks, throws CloudSessionExpired with a fixed message.
// Anything else, including "session_expired" in lower case, throws StoreError with "prefix:
// detail".
TEST(CloudRaise, DeadSessionDetailsRaiseTheSessionErrorAndOthersCarryThePrefix) {
    struct Case {
        std::string detail;
        bool expired;
    };
    const Case cases[] = {{"SESSION_EXPIRED", true},
                          {"  Invalid Or Expired Session Token ", true},
                          {"USER NO LONGER EXISTS", true},
                          {"missing or malformed authorization header", true},
                          {"session_expired", false},
                          {"Wallet already exists", false},
                          {"network", false}};
    for (const auto &c : cases) {
        try {
            _cloud_raise(c.detail, "Cannot add wallet");
        } catch (const CloudSessionExpired &e) {
            EXPECT_TRUE(c.expired) << c.detail;
            EXPECT_EQ(std::string(e.what()),
                      "Session expired or this cloud account no longer exists.\nPlease sign in again. Switched to "
                      "local-only mode.");
        } catch (const StoreError &e) {
            EXPECT_FALSE(c.expired) << c.detail;
            EXPECT_EQ(std::string(e.what()), "Cannot add wallet: " + c.detail);
        }
    }
    // With no prefix given, the message starts with "Cloud error: ".
    EXPECT_THROW(_cloud_raise("x"), StoreError);
    try {
        _cloud_raise("unexpected wallets response");
    } catch (const StoreError &e) {
        EXPECT_STREQ(e.what(), "Cloud error: unexpected wallets response");
    }
}

// ---- against korvi-cloud ----

using CloudApi = CloudClientTest;

// cloud_login trims and lower-cases the email but sends the password as typed. A 401 whose detail
// is not a dead-session detail, such as a wrong password or a wrong current password, keeps the
// saved session and raises no expiry notice.
TEST_P(CloudApi, LoginTrimsAndLowerCasesTheEmailAndAFailedOneChangesNothing) {
    const CloudReply ok = cloud_login("  Alice@Example.COM ", "alice-pass");
    ASSERT_TRUE(ok.ok) << ok.detail();
    EXPECT_TRUE(ok.data["token"].is_string());
    EXPECT_FALSE(ok.data.value("must_change_password", true));

    // From here on a session is saved, so the later checks show that it survives the failed calls.
    sign_in();
    const CloudReply bad = cloud_login("alice@example.com", "wrong");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.data, "Invalid email or password");
    EXPECT_TRUE(load_cloud_session());  // a 401 with another detail signs nobody out
    EXPECT_FALSE(consume_session_expired_notice());

    const CloudReply wrong_current = cloud_change_password(token, "nope", "new-pass-123");
    EXPECT_EQ(wrong_current.detail(), "Current password is incorrect");
    EXPECT_TRUE(load_cloud_session());
    const CloudReply changed = cloud_change_password(token, "alice-pass", "new-pass-123");
    EXPECT_TRUE(changed.ok) << changed.detail();
    EXPECT_TRUE(cloud_login("alice@example.com", "new-pass-123").ok);
}

TEST_P(CloudApi, QueryPairsWithEmptyValuesAreNotSent) {
    EXPECT_TRUE(cloud_api_request("GET", "/api/debts", std::nullopt, token, {{"direction", ""}, {"status", "unpaid"}}).ok);
    EXPECT_TRUE(cloud_api_request("GET", "/api/debts", std::nullopt, token, {{"direction", std::nullopt}, {"status", ""}}).ok);
    // The prefix match on "debts?" finds only the first request, which shows that the second, left
    // with no pairs, was sent with no "?" at all.
    EXPECT_EQ(requests("GET /korviwallet/api/debts?status 200"), 1);
    EXPECT_EQ(requests("GET /korviwallet/api/debts 200"), 1);  // no "?" at all
    EXPECT_EQ(requests("GET /korviwallet/api/debts?"), 1);
}

// Three kinds of dead token: unknown, belonging to a removed account, or missing. Each reply
// becomes SESSION_EXPIRED, deletes the saved session file and raises the expiry notice, which
// consuming once clears.
TEST_P(CloudApi, ADeadSessionIsDroppedOnceWithOneNotice) {
    ASSERT_EQ(cloud::testing::run_cli({"user", "add", "bob@example.com", "--db", db->url()}, "bob-pass\n"), 0);
    // Bob's token is taken before his account is removed, so it is well formed but belongs to no
    // user.
    const std::string bob = server->login("bob@example.com", "bob-pass");
    ASSERT_EQ(cloud::testing::run_cli({"user", "remove", "bob@example.com", "--db", db->url()}), 0);
    struct Case {
        const char *what;
        std::optional<std::string> token;
        std::string detail_from_service;
    };
    const Case cases[] = {
        {"unknown token", std::string(64, 'a'), "Invalid or expired session token"},
        {"removed account", bob, "User no longer exists"},
        {"no token", std::nullopt, "Missing or malformed authorization header"},
    };
    for (const auto &c : cases) {
        // Signing in again each round gives the next case a live saved session to lose.
        sign_in();
        const CloudReply r = cloud_api_request("GET", "/api/wallets", std::nullopt, c.token);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.data, SESSION_EXPIRED) << c.what;
        EXPECT_FALSE(load_cloud_session()) << c.what;
        EXPECT_FALSE(QFile::exists(cloud_session_file())) << c.what;
        EXPECT_TRUE(consume_session_expired_notice()) << c.what;
        EXPECT_FALSE(consume_session_expired_notice()) << c.what;  // one warning only
    }
}

// probe_cloud_session reports "none" with no saved session, "ok" when the service accepts it, and
// "expired" when it rejects it, which also signs out and raises the notice. With nothing listening
// it reports "error" and keeps the session, and requests fail with NETWORK_FAILURE.
TEST_P(CloudApi, ProbeTellsNoneOkExpiredAndError) {
    EXPECT_EQ(probe_cloud_session(), "none");
    sign_in();
    EXPECT_EQ(probe_cloud_session(), "ok");
    // A well-formed token that the service never issued.
    save_cloud_session("alice@example.com", std::string(64, 'b'), true);
    EXPECT_EQ(probe_cloud_session(), "expired");
    EXPECT_FALSE(load_cloud_session());
    EXPECT_TRUE(consume_session_expired_notice());
    sign_in();
    server.reset();  // nothing answers now
    EXPECT_EQ(probe_cloud_session(), "error");
    EXPECT_TRUE(load_cloud_session());
    const CloudReply r = cloud_api_request("GET", "/api/wallets", std::nullopt, token);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.data, NETWORK_FAILURE);
    EXPECT_EQ(cloud_login("alice@example.com", "alice-pass").data, NETWORK_FAILURE);
}

TEST_P(CloudApi, ValidationListsAreJoinedAndBodiesGoWithEveryMethod) {
    // PUT with a body, then the same record read back.
    ASSERT_TRUE(cloud_api_request("POST", "/api/wallets", Json{{"name", "Cash"}}, token).ok);
    const CloudReply added = cloud_api_request("POST", "/api/wallets", Json{{"name", "Piggy"}}, token);
    ASSERT_TRUE(added.ok) << added.detail();
    // The path uses the id the service returned, so the rename and both deletes act on the wallet
    // just created.
    const std::string path = "/api/wallets/" + std::to_string(added.data["id"].get<std::int64_t>());
    const CloudReply renamed = cloud_api_request("PUT", path, Json{{"name", "Jar"}, {"sort_order", 3}}, token);
    ASSERT_TRUE(renamed.ok) << renamed.detail();
    EXPECT_EQ(renamed.data["name"], "Jar");
    EXPECT_TRUE(cloud_api_request("DELETE", path, std::nullopt, token).ok);
    const CloudReply gone = cloud_api_request("DELETE", path, std::nullopt, token);
    EXPECT_FALSE(gone.ok);
    // The second delete fails, and the service's detail becomes the reply data.
    EXPECT_EQ(gone.data, "Wallet not found");

    // A transaction with several faults: the service lists them, the client joins them.
    const CloudReply invalid = cloud_api_request(
        "POST", "/api/transactions", Json{{"date", "31/02/2024"}, {"type", "Gift"}, {"amount", -1}}, token);
    ASSERT_FALSE(invalid.ok);
    // A 422 that lists several faults reaches the caller as one detail joined with "; ".
    EXPECT_NE(invalid.detail().find("; "), std::string::npos) << invalid.detail();
}

TEST_P(CloudApi, UploadIsRefusedInCloudModeAndTheStatusIsAsked) {
    const CloudReply status = cloud_migrate_status(token);
    ASSERT_TRUE(status.ok) << status.detail();
    EXPECT_EQ(status.data["has_migrated"], false);
    // Once the store is in cloud mode, an upload that would have to export local data is refused
    // before any request is made. Given an explicit document, the upload goes through.
    sign_in(true);
    try {
        cloud_migrate_upload(token);
        ADD_FAILURE() << "no refusal";
    } catch (const StoreError &e) {
        EXPECT_STREQ(e.what(), "cloud_migrate_upload requires local mode to export");
    }
    const Json doc = {{"wallets", Json::array({Json{{"name", "Cash"}, {"sort_order", 0}}})}};
    const CloudReply up = cloud_migrate_upload(token, doc);
    EXPECT_TRUE(up.ok) << up.detail();
}

// A save that timed out is reported, never sent again: the service, held still
// while the client waits, gets the one request once it runs again.
TEST_P(CloudApi, ATimedOutAddReachesTheServiceOnce) {
    sign_in();
    set_cloud_request_timeout(std::chrono::milliseconds(700));
    // SIGSTOP freezes the service so the 700 ms timeout passes while the request is in flight;
    // SIGCONT lets it handle the request afterwards.
    ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
    std::string error;
    try {
        add_transaction("2024-06-15", "Expense", "Food", 5000, std::nullopt, "Cash");
    } catch (const std::runtime_error &e) {
        // Only the text is kept here, with no assertion inside the catch, so the SIGCONT below
        // always runs before any check can end the test.
        error = e.what();
    }
    ASSERT_EQ(kill(server->pid(), SIGCONT), 0);
    EXPECT_EQ(error, "cloud add_transaction failed: network");
    // Restores the normal timeout so later tests in the process do not inherit 700 ms.
    set_cloud_request_timeout(CLOUD_REQUEST_TIMEOUT);
    server->log_with({"POST /korviwallet/api/transactions "});
    // Exactly one POST in the log: the add that timed out was not sent a second time.
    EXPECT_EQ(requests("POST /korviwallet/api/transactions "), 1);
    const auto rows = server->get(api("/transactions?limit=500&offset=0"), token);
    // No duplicate row, whether or not the late request has been stored by now.
    EXPECT_LE(rows.body.size(), 1u);
}

KORVI_BOTH_STORES(CloudApi);

// ---- answer shapes of a listener of the test's own ----

class OddAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        // Every path for the four methods goes to answer, which replies with whatever next_answer
        // set last.
        m_server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        m_server.Post(".*", [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        m_server.Put(".*", [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        m_server.Delete(".*", [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        // The port is bound before the listening thread starts, and the loop waits until the
        // server runs, so the first request is not refused. KORVI_SERVICE_ORIGIN then points the
        // client at this listener.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_origin.emplace("KORVI_SERVICE_ORIGIN", QByteArray("http://127.0.0.1:") + QByteArray::number(m_port));
        // Clears any notice left by an earlier test so checks start from none.
        consume_session_expired_notice();
    }
    void TearDown() override {
        m_server.stop();
        m_thread.join();
        // Drops any session or notice a case left behind, after the listener has stopped.
        clear_cloud_session();
        consume_session_expired_notice();
    }
    void next_answer(int status, std::string body, std::string type = "application/json") {
        // Taken under the mutex because answer reads these fields on the listener thread. The
        // settings hold for every later reply until changed.
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
        m_type = std::move(type);
    }
    httplib::Request seen() {
        std::lock_guard lock(m_mutex);
        // Returns a copy of the last request, taken under the lock.
        return m_seen;
    }

    korvi::testing::TempAppData m_app_data;
    // m_keys is declared before m_key_dir, so its path exists when the override is built. The key
    // files live in that temporary directory and are removed with it.
    QTemporaryDir m_keys;
    EnvOverride m_key_dir{"KORVI_KEY_DIR", (m_keys.path() + "/keys").toUtf8()};
    EnvOverride m_no_key_store{"KORVI_NO_SECRET_SERVICE", QByteArray("1")};

private:
    void answer(const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        m_seen = req;
        res.status = m_status;
        // An empty body is sent with no content at all, which lets the client's handling of empty
        // replies be tested.
        if (!m_body.empty()) res.set_content(m_body, m_type);
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Optional because the port is only known in SetUp.
    std::optional<EnvOverride> m_origin;
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body, m_type;
    httplib::Request m_seen;
};

// A 2xx JSON reply is ok with the parsed value, and an empty 2xx body is ok as {}. A 2xx that is
// not JSON, or not valid UTF-8, counts as a network failure. For errors, a list detail is joined
// with "; " with non-strings dumped as JSON. An object detail, or a body without a detail, is kept
// as compact JSON. Plain text is kept with bad bytes replaced, and an empty body becomes "HTTP
// status reason".
TEST_F(OddAnswers, EveryAnswerBecomesTheResultPair) {
    struct Case {
        int status;
        std::string body;
        std::string type;
        bool ok;
        Json data;
    };
    const Case cases[] = {
        {200, "", "application/json", true, Json::object()},
        {201, "[1,2]", "application/json", true, Json::array({1, 2})},
        {200, "\"text\"", "application/json", true, "text"},
        {200, "<html>proxy</html>", "text/html", false, "network"},
        {200, "{\"a\":\"\xff\"}", "application/json", false, "network"},
        {422, R"({"detail":["date is not a date","amount must be greater than 0"]})", "application/json", false,
         "date is not a date; amount must be greater than 0"},
        {422, R"({"detail":["a",{"loc":["body",1]},3]})", "application/json", false, R"(a; {"loc":["body",1]}; 3)"},
        {400, R"({"detail":{"code":7}})", "application/json", false, R"({"code":7})"},
        {404, R"({"message":"gone"})", "application/json", false, R"({"message":"gone"})"},
        {500, "upstream broke", "text/plain", false, "upstream broke"},
        {500, "bad \xff byte", "text/plain", false, "bad \xEF\xBF\xBD byte"},
        {502, "", "text/plain", false, "HTTP 502 Bad Gateway"},
        {403, R"({"detail":" Invalid or expired session token"})", "application/json", false,
         " Invalid or expired session token"},
    };
    // This session must still be there after every case, since none of them is a 401.
    save_cloud_session("me@example.com", "tok", true);
    for (const auto &c : cases) {
        next_answer(c.status, c.body, c.type);
        const CloudReply r = cloud_api_request("GET", "/api/wallets", std::nullopt, std::string("tok"));
        EXPECT_EQ(r.ok, c.ok) << c.body;
        EXPECT_EQ(r.data, c.data) << c.body;
    }
    EXPECT_TRUE(load_cloud_session());  // only a 401 signs out
    EXPECT_FALSE(consume_session_expired_notice());
}

TEST_F(OddAnswers, AnyDeadDetailOnA401SignsOutWhateverItsCaseAndBlanks) {
    // On a 401 the three dead-session phrases match whatever their case and surrounding blanks or
    // line break.
    for (const char *detail : {"  INVALID or Expired Session Token  ", "user no longer exists\n",
                               "Missing Or Malformed Authorization Header"}) {
        save_cloud_session("me@example.com", "tok", true);
        next_answer(401, Json{{"detail", detail}}.dump());
        const CloudReply r = cloud_api_request("GET", "/api/me", std::nullopt, std::string("tok"));
        EXPECT_EQ(r.data, SESSION_EXPIRED) << detail;
        EXPECT_FALSE(load_cloud_session()) << detail;
        EXPECT_TRUE(consume_session_expired_notice()) << detail;
    }
    save_cloud_session("me@example.com", "tok", true);
    next_answer(401, R"({"detail":"Invalid email or password"})");
    // A 401 with any other detail, here from cloud_login, is passed through and the session stays.
    EXPECT_EQ(cloud_login("me@example.com", "x").data, "Invalid email or password");
    EXPECT_TRUE(load_cloud_session());
}

TEST_F(OddAnswers, HeadersAndBodiesAsSent) {
    next_answer(200, "{}");
    // A body is sent whenever one is passed, even with DELETE, and Authorization carries "Bearer "
    // and the token.
    ASSERT_TRUE(cloud_api_request("DELETE", "/api/debts/4", Json::object(), std::string("tok")).ok);
    httplib::Request req = seen();
    EXPECT_EQ(req.method, "DELETE");
    EXPECT_EQ(req.path, "/korviwallet/api/debts/4");
    EXPECT_EQ(req.body, "{}");  // an empty object is still a body
    EXPECT_EQ(req.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(req.get_header_value("Authorization"), "Bearer tok");
    EXPECT_EQ(req.get_header_value("User-Agent"), std::string("KorviWallet/") + APP_VERSION);

    // With no token there is no Authorization header. Content-Type is still sent, and the query is
    // form-encoded into the target.
    ASSERT_TRUE(cloud_api_request("GET", "/api/wallets", std::nullopt, std::nullopt, {{"type", "Income Extra"}}).ok);
    req = seen();
    EXPECT_EQ(req.method, "GET");
    EXPECT_TRUE(req.body.empty());
    EXPECT_FALSE(req.has_header("Authorization"));
    EXPECT_EQ(req.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(req.target, "/korviwallet/api/wallets?type=Income+Extra");

    // The login body keeps the password's blanks but trims and lower-cases the email.
    ASSERT_TRUE(cloud_login("  Me@Example.com ", "  pass with blanks ").ok);
    req = seen();
    EXPECT_EQ(req.body, R"({"email":"me@example.com","password":"  pass with blanks "})");

    // A line break in a token never becomes a header of its own.
    const CloudReply smuggled =
        cloud_api_request("GET", "/api/me", std::nullopt, std::string("tok\r\nX-Admin: 1"));
    // The call ends as a network failure rather than reaching the listener with the extra line.
    EXPECT_EQ(smuggled.data, NETWORK_FAILURE);
}

}  // namespace
