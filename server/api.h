#pragma once
// Shared helpers of the HTTP routes: errors, body reading, authentication.
// Included only by the route files of the service.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/app.h"
#include "server/http_message.h"
#include "server/router.h"

namespace korvi::cloud {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

inline constexpr const char *API = "/korviwallet/api";
inline constexpr size_t MAX_BODY = 1 << 20;          // 1 MiB
inline constexpr size_t MAX_UPLOAD_BODY = 16 << 20;  // 16 MiB

// What a ledger can hold exactly: amounts and limits as doubles stay exact
// to the unit well beyond this; rates are percent a month.
inline constexpr double MAX_AMOUNT = 1e15;
inline constexpr double MAX_RATE = 1000;
inline constexpr std::int64_t MAX_SORT_ORDER = 1'000'000;
// Text limits in characters; every text is refused with NUL in it.
inline constexpr size_t MAX_NAME_CHARS = 200;
inline constexpr size_t MAX_NOTE_CHARS = 10'000;
// A transaction's wallet: a name, or "{from} -> {to}".
inline constexpr size_t MAX_WALLET_FIELD_CHARS = 2 * MAX_NAME_CHARS + 4;
inline constexpr size_t MAX_SECRET_CHARS = 1'024;
inline constexpr size_t UNLIMITED_CHARS = static_cast<size_t>(-1);

inline constexpr const char *DETAIL_BAD_TOKEN = "Invalid or expired session token";
inline constexpr const char *DETAIL_NO_USER = "User no longer exists";
inline constexpr const char *DETAIL_NO_HEADER = "Missing or malformed authorization header";

// A refusal: answered as {"detail": ...}.
struct HttpError {
    int status;
    ojson detail;
};
[[noreturn]] void fail(int status, const std::string &detail);

struct Caller {
    std::int64_t user_id = 0;
    std::string token_hash;
    bool must_change_password = false;
};

enum class Access { open, user, user_pending_ok };

// One request in progress. The database connection is taken on first use.
class Call {
public:
    Call(App &app, const HttpRequest &req, HttpResponse &res) : app(app), req(req), res(res) {}
    SqlConn &db();
    void release_db() { lease_.reset(); }

    App &app;
    const HttpRequest &req;
    HttpResponse &res;
    Caller caller;

private:
    std::optional<ConnLease> lease_;
};

using ApiHandler = std::function<void(Call &)>;

// Registers a route; the handler's HttpError and other exceptions become
// JSON error answers.
void add_route(Router &router, App &app, const std::string &method, const std::string &pattern, Access access,
               size_t max_body, ApiHandler handler);

void reply(Call &c, int status, const ojson &body);
void reply_raw_json(Call &c, int status, std::string body);

// The path's first captured id; a malformed one answers 404 with `not_found`.
std::int64_t path_id(const Call &c, const char *not_found);

json parse_body(const Call &c);

// Reads members of one JSON object, collecting every problem; check() throws
// 422 with the list.
class Fields {
public:
    Fields(const json &obj, std::vector<std::string> &problems, std::string prefix = "")
        : obj_(obj), problems_(problems), prefix_(std::move(prefix)) {}

    bool has(const char *name) const { return obj_.contains(name); }
    std::string text(const char *name, size_t max_chars = MAX_NAME_CHARS);                     // required
    std::optional<std::string> opt_text(const char *name, size_t max_chars = MAX_NAME_CHARS);  // absent or null: none
    // Finite and at most `max` in size (either sign: callers refuse negatives
    // with their own texts).
    double number(const char *name, double max = MAX_AMOUNT);               // required
    std::optional<double> opt_number(const char *name, double max = MAX_AMOUNT);  // absent or null: none
    // Adds "must not be negative" for a value below 0.
    void not_negative(const char *name, double v) {
        if (v < 0) problem(name, "must not be negative");
    }
    std::string date(const char *name);                       // required, answered ISO
    std::optional<std::string> opt_date(const char *name);    // absent, null or "": none
    std::int64_t integer_or(const char *name, std::int64_t fallback);
    // A place in a list: 0 to MAX_SORT_ORDER.
    std::int64_t sort_order_or(const char *name, std::int64_t fallback);
    // Records a problem of member `name`.
    void problem(const char *name, const std::string &what) { problems_.push_back(prefix_ + name + ": " + what); }

private:
    const json &obj_;
    std::vector<std::string> &problems_;
    std::string prefix_;
};

[[noreturn]] void fail_invalid(std::vector<std::string> problems);
inline void check_problems(std::vector<std::string> &problems) {
    if (!problems.empty()) fail_invalid(std::move(problems));
}

// Route groups.
void add_auth_routes(Router &router, App &app);
void add_list_routes(Router &router, App &app);
void add_transaction_routes(Router &router, App &app);
void add_debt_routes(Router &router, App &app);
void add_budget_routes(Router &router, App &app);
void add_migrate_routes(Router &router, App &app);
void add_download_routes(Router &router, App &app);

}  // namespace korvi::cloud

namespace korvi::cloud {
// Serialises structural changes of one account across processes (PostgreSQL
// row lock; SQLite's write transaction already excludes other writers).
void lock_account(SqlConn &db, std::int64_t user_id);
}  // namespace korvi::cloud
