/*
 * Wraps every route of the service. add_route builds a handler that limits the body, checks the
 * query, authenticates the bearer session when needed, runs the route and turns exceptions into
 * JSON answers. Failures travel as HttpError, thrown by fail and fail_invalid and caught in that
 * wrapper, which first gives the database connection back. Call::db leases a pooled connection on
 * first use, so routes that never touch the database never wait on the pool. Fields reads one JSON
 * object and appends each member's problem to a shared list instead of throwing, so one 422 can
 * report them all.
 */
#include "server/api.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "server/crypto.h"
#include "server/http_transport.h"
#include "server/service_clock.h"
#include "server/users.h"
#include "store/dates.h"

namespace korvi::cloud {

namespace {

// Ninety days without use end a session; authenticate deletes it on the first use after that.
constexpr std::int64_t SESSION_IDLE_LIMIT = 90LL * 24 * 3600;
// last_used is rewritten at most this often, so reads stay reads.
constexpr std::int64_t SESSION_TOUCH_INTERVAL = 600;

// Only the subject is lowered, so the prefix must be passed in lower case, as "bearer " is.
bool starts_with_ci(const std::string &s, const char *prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

[[noreturn]] void unauthorized(const char *detail) { throw HttpError{401, detail}; }

Caller authenticate(Call &c, bool pending_ok) {
    const std::string header = c.req.header("Authorization");
    if (!starts_with_ci(header, "bearer ")) unauthorized(DETAIL_NO_HEADER);
    // 7 is the length of "bearer ".
    std::string token = header.substr(7);
    while (!token.empty() && token.front() == ' ') token.erase(0, 1);
    while (!token.empty() && token.back() == ' ') token.pop_back();
    // An inner space means more than one word after the scheme, and it is refused as a malformed
    // header rather than as a bad token.
    if (token.empty() || token.find(' ') != std::string::npos) unauthorized(DETAIL_NO_HEADER);
    if (!looks_like_session_token(token)) unauthorized(DETAIL_BAD_TOKEN);

    Caller caller;
    // Only the hash is looked up and stored, so the sessions table never holds the token itself.
    caller.token_hash = session_token_hash(token);
    SqlConn &db = c.db();
    // LEFT JOIN keeps a session whose user row is gone; u.id is then NULL, which is checked below.
    auto r = db.exec(
        "SELECT s.user_id, s.last_used, u.id, u.must_change_password FROM sessions s "
        "LEFT JOIN users u ON u.id = s.user_id WHERE s.token_hash = $1",
        {caller.token_hash});
    if (r.empty()) unauthorized(DETAIL_BAD_TOKEN);
    std::int64_t now = now_unix(), last_used = r.integer(0, 1);
    // Expiry is tested before the user check, so an idle session of a removed user is deleted as
    // well.
    if (now - last_used > SESSION_IDLE_LIMIT) {
        db.exec("DELETE FROM sessions WHERE token_hash = $1", {caller.token_hash});
        unauthorized(DETAIL_BAD_TOKEN);
    }
    if (r.is_null(0, 2)) unauthorized(DETAIL_NO_USER);
    caller.user_id = r.integer(0, 0);
    caller.must_change_password = r.integer(0, 3) != 0;
    // A request 5 minutes after the last write leaves last_used alone, while one 11 minutes after
    // rewrites it.
    if (now - last_used > SESSION_TOUCH_INTERVAL)
        db.exec("UPDATE sessions SET last_used = $1 WHERE token_hash = $2", {now, caller.token_hash});
    // The session has already been refreshed above even when this refuses.
    if (caller.must_change_password && !pending_ok) throw HttpError{403, "Password change required"};
    return caller;
}

void write_error(Call &c, const HttpError &e) {
    // A 401 names the Bearer scheme so the client knows how to authenticate.
    if (e.status == 401) c.res.set_header("WWW-Authenticate", "Bearer");
    reply(c, e.status, ojson{{"detail", e.detail}});
}

}  // namespace

void fail(int status, const std::string &detail) { throw HttpError{status, detail}; }

void fail_invalid(std::vector<std::string> problems) {
    ojson list = ojson::array();
    for (auto &p : problems) list.push_back(std::move(p));
    // The detail is then an array of texts instead of one string.
    throw HttpError{422, std::move(list)};
}

SqlConn &Call::db() {
    // The lease lasts until release_db or the end of the Call, so one route reuses one connection.
    if (!lease_) lease_.emplace(app.db.acquire());
    return **lease_;
}

void reply(Call &c, int status, const ojson &body) {
    c.res.status = status;
    c.res.set_content(body.dump(), "application/json");
}

void reply_raw_json(Call &c, int status, std::string body) {
    c.res.status = status;
    c.res.set_content(std::move(body), "application/json");
}

std::int64_t path_id(const Call &c, const char *not_found) {
    if (c.req.path_ids.empty()) fail(404, not_found);
    const std::string &s = c.req.path_ids[0];
    // More than 18 characters is refused before stoll, since 18 decimal digits always fit in
    // int64.
    if (s.empty() || s.size() > 18) fail(404, not_found);
    return std::stoll(s);
}

json parse_body(const Call &c) {
    // Passing false makes parse return a discarded value on bad JSON instead of throwing.
    json body = json::parse(c.req.body, nullptr, false);
    if (body.is_discarded()) fail_invalid({"body: invalid JSON"});
    if (!body.is_object()) fail_invalid({"body: must be a JSON object"});
    return body;
}

void add_route(Router &router, App &app, const std::string &method, const std::string &pattern, Access access,
               size_t max_body, ApiHandler handler) {
    auto wrapped = [&app, access, max_body, handler = std::move(handler)](const HttpRequest &req, HttpResponse &res) {
        Call c(app, req, res);
        try {
            // Size and query are checked before authentication, so such a request costs no
            // database query.
            if (req.body.size() > max_body) fail(413, "Request body too large");
            if (!req.query_valid) fail_invalid({"query: must be valid UTF-8 text without NUL"});
            // Access::open leaves caller at its defaults, with user_id 0.
            if (access != Access::open) c.caller = authenticate(c, access == Access::user_pending_ok);
            handler(c);
        } catch (const HttpError &e) {
            // The connection goes back to the pool before the error answer is written.
            c.release_db();
            write_error(c, e);
        } catch (const std::exception &e) {
            c.release_db();
            // Unexpected exceptions are logged with method and path, and the client gets only a
            // generic 500.
            std::fprintf(stderr, "error in %s %s: %s\n", req.method.c_str(), escape_for_log(req.path).c_str(),
                         e.what());
            reply(c, 500, ojson{{"detail", "Internal server error"}});
        }
    };
    // The router also receives max_body, alongside the wrapper's own check.
    router.add(method, pattern, max_body, std::move(wrapped));
}

// ---- Fields ----

std::string Fields::text(const char *name, size_t max_chars) {
    // Absence is reported here, and opt_text adds any type, NUL or length problem, so each member
    // yields at most one problem.
    auto it = obj_.find(name);
    if (it == obj_.end() || it->is_null()) {
        problem(name, "field required");
        return {};
    }
    return opt_text(name, max_chars).value_or("");
}

std::optional<std::string> Fields::opt_text(const char *name, size_t max_chars) {
    auto it = obj_.find(name);
    if (it == obj_.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        problem(name, "must be a text");
        return std::nullopt;
    }
    const std::string &v = it->get_ref<const std::string &>();
    if (v.find('\0') != std::string::npos) {
        problem(name, "must not contain NUL");
        return std::nullopt;
    }
    // Length is counted in characters by utf8_length, not in bytes; UNLIMITED_CHARS skips the
    // check.
    if (max_chars != UNLIMITED_CHARS && utf8_length(v) > max_chars) {
        problem(name, "must be at most " + std::to_string(max_chars) + " characters");
        return std::nullopt;
    }
    return v;
}

double Fields::number(const char *name, double max) {
    auto it = obj_.find(name);
    if (it == obj_.end() || it->is_null()) {
        problem(name, "field required");
        return 0;
    }
    // A missing or refused value answers 0, so callers must run check_problems before trusting it.
    auto v = opt_number(name, max);
    return v.value_or(0);
}

std::optional<double> Fields::opt_number(const char *name, double max) {
    auto it = obj_.find(name);
    if (it == obj_.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) {
        problem(name, "must be a number");
        return std::nullopt;
    }
    double v = it->get<double>();
    if (!std::isfinite(v)) {
        problem(name, "must be a number");
        return std::nullopt;
    }
    // max bounds the magnitude of either sign; with MAX_AMOUNT, -2e15 is refused.
    if (std::fabs(v) > max) {
        char buf[64];
        // %g prints 1e15 as "1e+15".
        std::snprintf(buf, sizeof buf, "must be at most %g in size", max);
        problem(name, buf);
        return std::nullopt;
    }
    return v;
}

std::string Fields::date(const char *name) {
    auto it = obj_.find(name);
    // For a required date, a string of blanks counts as missing.
    if (it == obj_.end() || it->is_null() || (it->is_string() && trim(it->get<std::string>()).empty())) {
        problem(name, "field required");
        return {};
    }
    return opt_date(name).value_or("");
}

std::optional<std::string> Fields::opt_date(const char *name) {
    auto t = opt_text(name);
    if (!t || trim(*t).empty()) return std::nullopt;
    auto iso = normalize_date_to_iso(*t);
    // A bad date records its problem and returns the empty optional, so date() answers "".
    if (!iso) problem(name, "invalid date");
    return iso;
}

std::int64_t Fields::sort_order_or(const char *name, std::int64_t fallback) {
    if (!has(name) || obj_[name].is_null()) return fallback;
    std::int64_t v = integer_or(name, fallback);
    // A value of the wrong type was already reported by integer_or and replaced by the fallback.
    if (v < 0 || v > MAX_SORT_ORDER) {
        problem(name, "must be a whole number from 0 to " + std::to_string(MAX_SORT_ORDER));
        return fallback;
    }
    return v;
}

std::int64_t Fields::integer_or(const char *name, std::int64_t fallback) {
    auto it = obj_.find(name);
    if (it == obj_.end() || it->is_null()) return fallback;
    // Only integral JSON numbers pass: 3.0 parses as a float and is refused.
    if (!it->is_number_integer()) {
        problem(name, "must be a whole number");
        return fallback;
    }
    return it->get<std::int64_t>();
}

}  // namespace korvi::cloud

namespace korvi::cloud {
void lock_account(SqlConn &db, std::int64_t user_id) {
    // The row lock lasts until the enclosing transaction ends, so it serialises only work done
    // inside one.
    if (db.backend() == Backend::postgres) db.exec("SELECT id FROM users WHERE id = $1 FOR UPDATE", {user_id});
}
}  // namespace korvi::cloud
