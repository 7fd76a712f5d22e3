// The route layer without a socket: path matching, query decoding and the
// request log's escaping.
#include <gtest/gtest.h>

#include "server/http_transport.h"
#include "server/router.h"

namespace korvi::cloud {
namespace {

TEST(RouterTest, MatchesMethodAndPathAndHandsOverTheIds) {
    Router router(1 << 20);
    std::string seen;
    router.add("GET", "/api/debts", 10, [&](const HttpRequest &, HttpResponse &res) { res.status = 200; seen = "list"; });
    router.add("POST", "/api/debts/{id}/settle", 20, [&](const HttpRequest &req, HttpResponse &res) {
        res.status = 200;
        seen = "settle " + req.path_ids.at(0);
    });
    // The case table expects 500 for this route, so a handler that throws is answered with a
    // server error instead of the exception leaving handle.
    router.add("PUT", "/api/fail", 30, [](const HttpRequest &, HttpResponse &) { throw std::runtime_error("x"); });
    struct Case {
        const char *method, *target;
        int status;
        const char *seen;
    } cases[] = {
        {"GET", "/api/debts?status=paid", 200, "list"},
        {"POST", "/api/debts/42/settle", 200, "settle 42"},
        {"POST", "/api/debts/4x/settle", 404, ""},
        {"POST", "/api/debts/1234567890123456789/settle", 404, ""},  // no id has 19 digits
        {"DELETE", "/api/debts", 405, ""},
        {"GET", "/api/debts/", 404, ""},
        {"GET", "/api", 404, ""},
        {"PUT", "/api/fail", 500, ""},
    };
    // The cases show that {id} takes digits only ("4x" gets 404) and is bounded in length (19
    // digits also 404), a known path with an unknown method gets 405 rather than 404, and a
    // trailing slash does not match.
    for (auto &c : cases) {
        // Cleared on each pass so a case that reaches no handler cannot pass on the previous
        // handler's mark.
        seen.clear();
        HttpRequest req;
        req.method = c.method;
        req.set_target(c.target);
        HttpResponse res;
        router.handle(req, res);
        EXPECT_EQ(res.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(seen, c.seen) << c.method << " " << c.target;
    }
    EXPECT_EQ(router.body_limit("POST", "/api/debts/7/settle"), 20u);
    EXPECT_EQ(router.body_limit("POST", "/api/debts"), size_t(1) << 20);  // no such route: the default
}

TEST(RouterTest, QueryValuesAreDecodedAndMustBeUtf8) {
    struct Case {
        const char *target;
        bool valid;
        const char *name, *value;
    } cases[] = {
        {"/p?type=Income&x=1", true, "type", "Income"},
        {"/p?k=a+b%20c", true, "k", "a b c"},
        {"/p?k=%E1%80%80", true, "k", "\xE1\x80\x80"},  // a Myanmar letter
        {"/p?k=%ff", false, "k", "\xff"},
        {"/p?k=%C0%80", false, "k", "\xC0\x80"},  // an overlong NUL
        {"/p?k=%ED%A0%80", false, "k", "\xED\xA0\x80"},  // a surrogate
        {"/p?k=a%00b", false, "k", nullptr},
        {"/p?k=%4", false, "k", nullptr},
        {"/p?k", true, "k", ""},
    };
    for (auto &c : cases) {
        HttpRequest req;
        req.set_target(c.target);
        EXPECT_EQ(req.path, "/p");
        EXPECT_EQ(req.query_valid, c.valid) << c.target;
        // has_param holds even when query_valid is false, so a bad value still leaves its name
        // present.
        EXPECT_TRUE(req.has_param(c.name)) << c.target;
        // A null value marks cases whose decoded text is not compared.
        if (c.value) {
            EXPECT_EQ(req.param(c.name), c.value) << c.target;
        }
    }
}

TEST(RouterTest, LoggedTargetsKeepOneLineAndNoValues) {
    // Values are dropped and only names kept, so "limit=5&offset=10" logs as "limit&offset".
    EXPECT_EQ(loggable_target("/a/b?limit=5&offset=10"), "/a/b?limit&offset");
    // A percent-escaped newline stays as literal text, while a raw newline in a name becomes \x0a
    // and the value after '=', with its CR LF, is dropped with it.
    EXPECT_EQ(loggable_target("/me%0aGET /x?na\nme=v\r\n"), "/me%0aGET /x?na\\x0ame");
    // The backslash itself is hex-escaped as \x5c, so a logged \x sequence can only come from the
    // escaper; ESC and every non-ASCII byte are hex-escaped too.
    EXPECT_EQ(escape_for_log("a\\b\x1b[31m\xe1\x80\x80"), "a\\x5cb\\x1b[31m\\xe1\\x80\\x80");
}

}  // namespace
}  // namespace korvi::cloud
