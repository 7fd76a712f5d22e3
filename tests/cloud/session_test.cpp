// The cloud session file: the three states, saving, switching, clearing, the
// legacy plain token, what the store sees, and what concurrent readers see.

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "store/store_error.h"
#include "store/store_mode.h"
#include "store/text.h"
#include "tests/cloud/session_fixture.h"

namespace korvi::testing {
namespace {

using nlohmann::ordered_json;

// ordered_json keeps members in file order, so the result shows both the names and their order. It
// throws on text that is not JSON.
std::vector<std::string> member_names(const QByteArray &raw) {
    std::vector<std::string> names;
    const ordered_json doc = ordered_json::parse(raw.toStdString());
    for (auto it = doc.begin(); it != doc.end(); ++it) names.push_back(it.key());
    return names;
}

// The members of a saved session file, in the order they are written.
const std::vector<std::string> THREE_MEMBERS{"email", "token", "cloud_mode"};

TEST_F(SessionTest, SaveTrimsAndLowerCasesAndWritesProtectedFile) {
    // Save trims both values but lowercases only the email; the token keeps its case.
    save_cloud_session("  Alice.Smith@Example.COM \t", "  tok-123-secret  ", true);

    auto s = load_cloud_session();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->email, "alice.smith@example.com");
    EXPECT_EQ(s->token, "tok-123-secret");
    EXPECT_TRUE(s->cloud_mode);

    const QByteArray raw = read_raw();
    // The prefix checks two-space indentation, the order of the first members, and that the token
    // is sealed with the key file. The fixture keeps the key store out.
    EXPECT_TRUE(raw.startsWith("{\n  \"email\": \"alice.smith@example.com\",\n  \"token\": \"kwp1:file:"))
        << raw.toStdString();
    EXPECT_EQ(member_names(raw), THREE_MEMBERS);
    EXPECT_EQ(ordered_json::parse(raw.toStdString())["cloud_mode"], true);
    EXPECT_FALSE(raw.contains("tok-123-secret"));
}

// The session trims by the store's one rule: every Unicode space at both ends.
TEST_F(SessionTest, EmailAndTokenAreTrimmedLikeStoreNames) {
    // Each case holds the raw email and token and what a load must return: both trimmed, the email
    // also lowercased.
    struct Case { std::string email, token, want_email, want_token; };
    const Case cases[] = {
        {"\u00a0a@b.org\u3000", "\ttok\u00a0", "a@b.org", "tok"},
        {"\u2003A@B.org\u202f", "\u3000t\u00a0k\u2028", "a@b.org", "t\u00a0k"},
    };
    for (const auto &c : cases) {
        save_cloud_session(c.email, c.token, true);
        // Each case is read twice, first as it is after saving and then after forgetting the
        // cached session. This way the read from disk trims the same way too.
        for (bool fresh : {false, true}) {
            if (fresh) forget_cached_cloud_session();
            auto s = load_cloud_session();
            ASSERT_TRUE(s);
            EXPECT_EQ(s->email, c.want_email);
            EXPECT_EQ(s->token, c.want_token);
            // Ties the session to the store's own trim. In the second case the no-break space
            // inside "t k" survives, because only the ends are trimmed.
            EXPECT_EQ(s->token, trim(c.token));
        }
    }
    // Values made only of Unicode spaces trim to empty and are refused like an empty string.
    for (const char *blank : {"\u00a0", "\u3000\t", "\u2003"}) {
        EXPECT_THROW(save_cloud_session(blank, "tok", true), StoreError);
        EXPECT_THROW(save_cloud_session("a@b.org", blank, true), StoreError);
    }
}

TEST_F(SessionTest, EmptyEmailOrTokenIsRefusedAndWritesNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "tok"}, {"  \t", "tok"}, {"a@b.org", ""}, {"a@b.org", "   "}};
    for (const auto &[email, token] : cases) {
        try {
            save_cloud_session(email, token, true);
            ADD_FAILURE() << "accepted '" << email << "' / '" << token << "'";
        } catch (const StoreError &e) {
            // The message is compared exactly, so every refused case must fail for this reason and
            // not another.
            EXPECT_STREQ(e.what(), "email and token are required");
        }
    }
    EXPECT_FALSE(QFile::exists(session_path()));
}

// What a file on disk reads as; the file itself is never touched by reading.
TEST_F(SessionTest, FileContentsGiveTheThreeStates) {
    // Each case holds the file content, the session a load must return or nullopt, and what
    // is_cloud_mode must report.
    struct Case {
        const char *what;
        QByteArray file;
        std::optional<CloudSession> expected;
        bool cloud_mode_on;
    };
    const Case cases[] = {
        {"cloud mode", R"({"email": "a@b.org", "token": "t1", "cloud_mode": true})",
         CloudSession{"a@b.org", "t1", true}, true},
        {"signed in, local", R"({"email": "a@b.org", "token": "t1", "cloud_mode": false})",
         CloudSession{"a@b.org", "t1", false}, false},
        {"cloud_mode missing", R"({"email": "a@b.org", "token": "t1"})", CloudSession{"a@b.org", "t1", false},
         false},
        {"blanks trimmed on read", R"({"email": "  A@B.org ", "token": " t1\n", "cloud_mode": true})",
         CloudSession{"A@B.org", "t1", true}, true},
        {"empty token", R"({"email": "a@b.org", "token": "", "cloud_mode": true})", std::nullopt, false},
        {"blank token", R"({"email": "a@b.org", "token": "   ", "cloud_mode": true})", std::nullopt, false},
        {"token missing", R"({"email": "a@b.org", "cloud_mode": true})", std::nullopt, false},
        {"email missing", R"({"token": "t1", "cloud_mode": true})", std::nullopt, false},
        {"null email", R"({"email": null, "token": "t1", "cloud_mode": true})", std::nullopt, false},
        {"not JSON", "{\"email\": \"a@b.org\", \"token\": ", std::nullopt, false},
        {"JSON but no object", R"(["a@b.org", "t1", true])", std::nullopt, false},
        {"empty file", "", std::nullopt, false},
        {"sealed by the key store, which is not there",
         R"({"email": "a@b.org", "token": "kwp1:ss:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "cloud_mode": true})",
         std::nullopt, false},
        {"sealed with a key file that is not there",
         R"({"email": "a@b.org", "token": "kwp1:file:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "cloud_mode": true})",
         std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Forgetting the cache makes each case read its own file, not the session left by the
        // previous case.
        forget_cached_cloud_session();
        write_raw(c.file);
        auto s = load_cloud_session();
        ASSERT_EQ(s.has_value(), c.expected.has_value());
        if (s) {
            EXPECT_EQ(s->email, c.expected->email);
            EXPECT_EQ(s->token, c.expected->token);
            EXPECT_EQ(s->cloud_mode, c.expected->cloud_mode);
        }
        EXPECT_EQ(is_cloud_mode(), c.cloud_mode_on);
        // Reading never rewrites or repairs the file, not even a broken one.
        EXPECT_EQ(read_raw(), c.file);
    }
}

TEST_F(SessionTest, SetCloudModeWithoutSessionReturnsFalseAndCreatesNoFile) {
    EXPECT_FALSE(set_cloud_mode(true));
    EXPECT_FALSE(QFile::exists(session_path()));
    EXPECT_FALSE(is_cloud_mode());

    // An unreadable file counts as no session. Switching fails and leaves its content untouched.
    write_raw("not json");
    EXPECT_FALSE(set_cloud_mode(true));
    EXPECT_EQ(read_raw(), "not json");
}

TEST_F(SessionTest, SetCloudModeAndSaveWithoutFlagKeepTheRest) {
    // Without the flag, save keeps the flag already on file, or local when there is no session.
    save_cloud_session("me@x.org", "tok-1");  // no flag and no session: local
    EXPECT_FALSE(is_cloud_mode());

    EXPECT_TRUE(set_cloud_mode(true));
    EXPECT_TRUE(is_cloud_mode());
    auto s = load_cloud_session();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->email, "me@x.org");
    EXPECT_EQ(s->token, "tok-1");

    save_cloud_session("me@x.org", "tok-2");  // flag on file is kept
    EXPECT_TRUE(is_cloud_mode());
    EXPECT_TRUE(set_cloud_mode(false));
    // After switching to local, a save without the flag keeps it local.
    save_cloud_session("me@x.org", "tok-3");
    EXPECT_FALSE(is_cloud_mode());
    EXPECT_EQ(load_cloud_session()->token, "tok-3");
}

TEST_F(SessionTest, LegacyPlainTokenIsReadThenProtectedAtNextSave) {
    // Plain token and mixed-case email, as an earlier version wrote them.
    write_raw("{\n  \"email\": \"Old@User.org\",\n  \"token\": \"legacy-plain-token\",\n  \"cloud_mode\": true\n}");
    auto s = load_cloud_session();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->token, "legacy-plain-token");
    EXPECT_TRUE(is_cloud_mode());

    // Switching the mode rewrites the whole file. The token is sealed, the email is lowercased and
    // the member order is unchanged.
    ASSERT_TRUE(set_cloud_mode(false));
    const QByteArray raw = read_raw();
    EXPECT_EQ(member_names(raw), THREE_MEMBERS);
    EXPECT_FALSE(raw.contains("legacy-plain-token"));
    EXPECT_TRUE(is_protected_token(ordered_json::parse(raw.toStdString())["token"].get<std::string>()));

    forget_cached_cloud_session();
    s = load_cloud_session();
    ASSERT_TRUE(s);
    // Lowercase now because the rewrite stored it so; reading alone keeps the case as written.
    EXPECT_EQ(s->email, "old@user.org");
    EXPECT_EQ(s->token, "legacy-plain-token");
    EXPECT_FALSE(s->cloud_mode);
}

TEST_F(SessionTest, TokenSealedWithKeyFileIsReadBackByAFreshProcess) {
    save_cloud_session("me@x.org", "tok-survives", true);
    // Forgetting both caches stands for a fresh process: session and key both come from disk.
    forget_cached_cloud_session();
    forget_cached_token_keys();

    auto s = load_cloud_session();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->token, "tok-survives");
    EXPECT_TRUE(is_cloud_mode());
}

TEST_F(SessionTest, CopyOfTheFileAloneDoesNotRevealTheToken) {
    save_cloud_session("me@x.org", "tok-do-not-leak", true);
    const QByteArray copy = read_raw();
    EXPECT_FALSE(copy.contains("tok-do-not-leak"));

    // The copy on another account: another application-data and key folder.
    TempAppData elsewhere;
    // Another key folder, so the key that sealed the copied token is absent.
    QTemporaryDir other_keys;
    EnvOverride key_dir("KORVI_KEY_DIR", other_keys.path().toUtf8());
    forget_cached_cloud_session();
    forget_cached_token_keys();
    write_raw(copy);
    // The sealed token cannot be opened, so there is no session. The copied file is left exactly
    // as it was.
    EXPECT_FALSE(load_cloud_session());
    EXPECT_FALSE(is_cloud_mode());
    EXPECT_EQ(read_raw(), copy);
}

TEST_F(SessionTest, ClearFromAnotherThreadTakesEffectAtOnce) {
    save_cloud_session("me@x.org", "tok", true);
    ASSERT_TRUE(is_cloud_mode());

    // The clear runs and finishes on another thread. The checks that follow show this thread sees
    // it at its next call, with the file gone.
    std::thread([] { clear_cloud_session(); }).join();
    EXPECT_FALSE(is_cloud_mode());
    EXPECT_FALSE(load_cloud_session());
    EXPECT_FALSE(QFile::exists(session_path()));
    EXPECT_FALSE(set_cloud_mode(true));

    clear_cloud_session();  // nothing to delete: no error
}

TEST_F(SessionTest, ChangeOfTheFileOnDiskIsSeenAtTheNextCall) {
    save_cloud_session("me@x.org", "tok", true);
    ASSERT_TRUE(is_cloud_mode());
    // Changes the file behind the cached session. The next load sees the new content and its local
    // mode.
    write_raw(R"({"email": "other@x.org", "token": "plain-other-token", "cloud_mode": false})");
    auto s = load_cloud_session();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->email, "other@x.org");
    EXPECT_FALSE(is_cloud_mode());
    QFile::remove(session_path());
    EXPECT_FALSE(load_cloud_session());
}

// The store asks the session through the probe this code installs: every
// change of mode reaches it at the next call, a change on disk included.
TEST_F(SessionTest, StoreFollowsTheSessionModeAtEveryCall) {
    // Each step acts, then the store's view of the mode is checked.
    struct Step {
        const char *what;
        std::function<void()> act;
        bool cloud;
    };
    const Step steps[] = {
        {"no session", [] {}, false},
        {"saved in cloud mode", [] { save_cloud_session("me@x.org", "tok", true); }, true},
        {"switched to local", [] { set_cloud_mode(false); }, false},
        {"switched back", [] { set_cloud_mode(true); }, true},
        {"local on disk", [] { write_raw(R"({"email": "me@x.org", "token": "plain-tok", "cloud_mode": false})"); },
         false},
        {"cloud on disk", [] { write_raw(R"({"email": "me@x.org", "token": "plain-tok", "cloud_mode": true})"); },
         true},
        {"cleared", [] { clear_cloud_session(); }, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(store_is_cloud_mode(), s.cloud);
    }
}

// Readers on other threads, in memory and on disk, during many saves: every
// read is one of the written sessions, never a part or nothing.
TEST_F(SessionTest, ConcurrentReadersNeverSeeAPartialSession) {
    // Tokens of different lengths, so a torn write would show up as a mismatched token or broken
    // JSON.
    const std::string tokens[] = {"tok-a", "tok-b-much-longer-than-the-other-one"};
    save_cloud_session("me@x.org", tokens[0], false);

    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    // Each pass checks the loaded session and the raw file. A file that cannot be opened counts as
    // bad, so it must never be missing between writes. Parsing must yield one object of exactly
    // three members.
    auto reader = [&] {
        do {
            auto s = load_cloud_session();
            if (!s || s->email != "me@x.org" || (s->token != tokens[0] && s->token != tokens[1])) ++bad;
            (void)is_cloud_mode();
            QFile f(session_path());
            if (!f.open(QIODevice::ReadOnly)) {
                ++bad;
                continue;
            }
            // With exceptions off, partial text gives a discarded value instead of throwing.
            auto doc = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
            if (doc.is_discarded() || !doc.is_object() || doc.size() != 3) ++bad;
            ++reads;
        } while (!done);
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 0) set_cloud_mode(i % 2 == 0);
        else save_cloud_session(" ME@x.org ", tokens[i % 2]);
    }
    done = true;
    for (auto &t : readers) t.join();

    EXPECT_EQ(bad.load(), 0);
    // A do-while body runs at least once per reader, so at least three complete reads are expected
    // when every open succeeds.
    EXPECT_GE(reads.load(), 3);
}

}  // namespace
}  // namespace korvi::testing
