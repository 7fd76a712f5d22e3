// Sign-in, password change and the session probe.
#include <atomic>

#include "server/api.h"
#include "server/crypto.h"
#include "server/service_clock.h"
#include "server/users.h"

namespace korvi::cloud {

namespace {

constexpr std::int64_t LOGIN_WINDOW_SECONDS = 15 * 60;
constexpr std::int64_t LOGIN_MAX_FAILURES = 10;
constexpr std::int64_t PRUNE_INTERVAL_SECONDS = 60;
constexpr size_t MAX_EMAIL_CHARS = 254;

// Verifying against this when the e-mail is unknown keeps both failures equally slow.
const std::string &dummy_hash() {
    static const std::string h = hash_password("korvi-cloud-no-such-user");
    return h;
}

[[noreturn]] void too_many_failures(Call &c) {
    c.res.set_header("Retry-After", std::to_string(LOGIN_WINDOW_SECONDS));
    fail(429, "Too many failed sign-in attempts. Try again later.");
}

// Failed sign-ins older than the window are dropped now and then.
void prune_failures(SqlConn &db, std::int64_t now) {
    static std::atomic<std::int64_t> last_prune{0};
    std::int64_t last = last_prune.load();
    if (now - last < PRUNE_INTERVAL_SECONDS || !last_prune.compare_exchange_strong(last, now)) return;
    db.exec("DELETE FROM login_failures WHERE at <= $1", {now - LOGIN_WINDOW_SECONDS});
}

// Counts the failures of `email` in the window and, below the limit, records
// one more before the password is checked, in one transaction that holds a
// per-address lock (PostgreSQL) or the write lock (SQLite): parallel guesses
// cannot pass the limit. A right password takes its record back. Answers the
// record's id.
std::int64_t reserve_failure(Call &c, const std::string &email, std::int64_t now) {
    SqlConn &db = c.db();
    prune_failures(db, now);
    SqlTx tx(db, true);
    if (db.backend() == Backend::postgres) db.exec("SELECT pg_advisory_xact_lock(7305432, hashtext($1))", {email});
    auto failures = db.exec("SELECT COUNT(*) FROM login_failures WHERE email = $1 AND at > $2",
                            {email, now - LOGIN_WINDOW_SECONDS});
    if (failures.integer(0, 0) >= LOGIN_MAX_FAILURES) too_many_failures(c);
    auto id = db.exec("INSERT INTO login_failures (email, at) VALUES ($1, $2) RETURNING id", {email, now});
    tx.commit();
    return id.integer(0, 0);
}

void take_back_failure(Call &c, std::int64_t id) { c.db().exec("DELETE FROM login_failures WHERE id = $1", {id}); }

// Checks `password` against `stored_hash` through the hashing queue; a full
// queue answers 503 and takes the reserved failure back. No database
// connection is held while hashing.
bool check_password(Call &c, std::int64_t reservation, const std::string &stored_hash, const std::string &password) {
    c.release_db();
    if (!c.app.hashing.try_enter()) {
        take_back_failure(c, reservation);
        c.res.set_header("Retry-After", "1");
        fail(503, "The service is busy. Try again in a moment.");
    }
    HashGate::Turn turn(c.app.hashing);
    return verify_password(stored_hash, password);
}

void login(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string email = normalize_email(f.text("email", MAX_EMAIL_CHARS));
    std::string password = f.opt_text("password", MAX_SECRET_CHARS).value_or("");
    check_problems(problems);

    std::int64_t now = now_unix();
    std::int64_t reservation = reserve_failure(c, email, now);
    auto user = c.db().exec("SELECT id, password_hash, must_change_password FROM users WHERE email = $1", {email});
    bool ok = check_password(c, reservation, user.empty() ? dummy_hash() : user.text(0, 1), password);
    if (!ok || user.empty()) fail(401, "Invalid email or password");
    take_back_failure(c, reservation);
    std::string token = new_session_token();
    c.db().exec("INSERT INTO sessions (token_hash, user_id, created_at, last_used) VALUES ($1, $2, $3, $3)",
                {session_token_hash(token), user.integer(0, 0), now});
    reply(c, 200, ojson{{"token", token}, {"must_change_password", user.integer(0, 2) != 0}});
}

// A wrong current password counts as a failed sign-in of the account's address.
void change_password(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string current = f.text("current_password", MAX_SECRET_CHARS);
    std::string next = f.text("new_password", MAX_SECRET_CHARS);
    check_problems(problems);

    auto user = c.db().exec("SELECT password_hash, email FROM users WHERE id = $1", {c.caller.user_id});
    if (user.empty()) fail(401, DETAIL_NO_USER);
    std::int64_t reservation = reserve_failure(c, user.text(0, 1), now_unix());
    if (!check_password(c, reservation, user.text(0, 0), current)) fail(401, "Current password is incorrect");
    take_back_failure(c, reservation);
    if (utf8_length(next) < MIN_PASSWORD_CHARS) fail(400, "New password must be at least 6 characters");
    std::string hash;
    {
        if (!c.app.hashing.try_enter()) {
            c.res.set_header("Retry-After", "1");
            fail(503, "The service is busy. Try again in a moment.");
        }
        HashGate::Turn turn(c.app.hashing);
        hash = hash_password(next);
    }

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

void add_auth_routes(Router &router, App &app) {
    std::string api = API;
    add_route(router, app, "POST", api + "/login", Access::open, MAX_BODY, login);
    add_route(router, app, "POST", api + "/change-password", Access::user_pending_ok, MAX_BODY, change_password);
    add_route(router, app, "GET", api + "/me", Access::user_pending_ok, MAX_BODY, me);
}

}  // namespace korvi::cloud
