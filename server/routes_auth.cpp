// Sign-in, password change and the session probe.
#include "server/api.h"
#include "server/crypto.h"
#include "server/service_clock.h"
#include "server/users.h"

namespace korvi::cloud {

namespace {

constexpr std::int64_t LOGIN_WINDOW_SECONDS = 15 * 60;
constexpr std::int64_t LOGIN_MAX_FAILURES = 10;

// Verifying against this when the e-mail is unknown keeps both failures equally slow.
const std::string &dummy_hash() {
    static const std::string h = hash_password("korvi-cloud-no-such-user");
    return h;
}

void login(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string email = normalize_email(f.text("email"));
    std::string password = f.opt_text("password").value_or("");
    check_problems(problems);

    std::int64_t now = now_unix();
    SqlConn &db = c.db();
    auto failures = db.exec("SELECT COUNT(*) FROM login_failures WHERE email = $1 AND at > $2",
                            {email, now - LOGIN_WINDOW_SECONDS});
    if (failures.integer(0, 0) >= LOGIN_MAX_FAILURES) {
        c.res.set_header("Retry-After", "900");
        fail(429, "Too many failed sign-in attempts. Try again later.");
    }
    auto user = db.exec("SELECT id, password_hash, must_change_password FROM users WHERE email = $1", {email});
    c.release_db();  // no connection is held while hashing

    bool ok = false;
    if (user.empty())
        verify_password(dummy_hash(), password);
    else
        ok = verify_password(user.text(0, 1), password);
    if (!ok) {
        c.db().exec("INSERT INTO login_failures (email, at) VALUES ($1, $2)", {email, now});
        fail(401, "Invalid email or password");
    }
    std::string token = new_session_token();
    c.db().exec("INSERT INTO sessions (token_hash, user_id, created_at, last_used) VALUES ($1, $2, $3, $3)",
                {session_token_hash(token), user.integer(0, 0), now});
    reply(c, 200, ojson{{"token", token}, {"must_change_password", user.integer(0, 2) != 0}});
}

void change_password(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string current = f.text("current_password");
    std::string next = f.text("new_password");
    check_problems(problems);

    auto user = c.db().exec("SELECT password_hash FROM users WHERE id = $1", {c.caller.user_id});
    c.release_db();
    if (user.empty()) fail(401, DETAIL_NO_USER);
    if (!verify_password(user.text(0, 0), current)) fail(401, "Current password is incorrect");
    if (utf8_length(next) < MIN_PASSWORD_CHARS) fail(400, "New password must be at least 6 characters");
    std::string hash = hash_password(next);

    SqlConn &db = c.db();
    SqlTx tx(db, true);
    db.exec("UPDATE users SET password_hash = $1, must_change_password = 0 WHERE id = $2", {hash, c.caller.user_id});
    db.exec("DELETE FROM sessions WHERE user_id = $1 AND token_hash <> $2", {c.caller.user_id, c.caller.token_hash});
    tx.commit();
    reply(c, 200, ojson{{"ok", true}});
}

void me(Call &c) {
    auto r = c.db().exec("SELECT id, email, must_change_password FROM users WHERE id = $1", {c.caller.user_id});
    if (r.empty()) fail(401, DETAIL_NO_USER);
    reply(c, 200, ojson{{"id", r.integer(0, 0)}, {"email", r.text(0, 1)}, {"must_change_password", r.integer(0, 2) != 0}});
}

}  // namespace

void add_auth_routes(httplib::Server &svr, App &app) {
    std::string api = API;
    add_route(svr, app, "POST", api + "/login", Access::open, MAX_BODY, login);
    add_route(svr, app, "POST", api + "/change-password", Access::user_pending_ok, MAX_BODY, change_password);
    add_route(svr, app, "GET", api + "/me", Access::user_pending_ok, MAX_BODY, me);
}

}  // namespace korvi::cloud
