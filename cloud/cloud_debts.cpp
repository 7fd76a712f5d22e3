// Debts and budgets in cloud mode. The input checks of the local form run
// first, so a refused value never reaches the service.
#include "cloud/cloud_backend.h"
#include "cloud/cloud_members.h"
#include "cloud/defer_network.h"
#include "store/dates.h"
#include "store/local_backend.h"
#include "store/store_error.h"
#include "store/text.h"

namespace korvi {

namespace {

// Every debt and budget call goes through here: the token is read anew for each call, which raises
// CloudSessionExpired when no session is on file, and any failure is raised at once with `prefix`,
// so callers see only successful replies.
CloudReply send(const std::string &method, const std::string &path, const std::optional<Json> &body,
                const char *prefix, const QueryParams &query = {}) {
    CloudReply r = cloud_api_request(method, path, body, cloud_session_token(), query);
    if (!r.ok) _cloud_raise(r.detail(), prefix);
    return r;
}

std::string debt_path(std::int64_t id) { return "/api/debts/" + std::to_string(id); }

// A cloud date, or null for an empty text.
Json date_or_null(const std::string &date) { return date.empty() ? Json(nullptr) : Json(to_cloud_date(date)); }

}  // namespace

Json _cloud_debt_body(const std::string &person, const std::string &direction, double amount,
                      const std::optional<std::string> &currency, const std::optional<std::string> &due_date,
                      const std::optional<std::string> &note, double interest_rate,
                      const std::optional<std::string> &start_date) {
    // Members are set in the service's order; ordered_json keeps that order in the sent body.
    Json body = Json::object();
    body["person"] = trim(person);
    body["direction"] = direction;
    body["amount"] = amount;
    // An absent or empty currency falls back to "Ks"; an empty due date or note is sent as null
    // rather than as an empty text.
    body["currency"] = currency && !currency->empty() ? *currency : "Ks";
    body["due_date"] = date_or_null(due_date.value_or(""));
    body["note"] = note && !note->empty() ? Json(*note) : Json(nullptr);
    body["interest_rate"] = interest_rate;
    // Without a start date the member is left out rather than sent as null.
    if (start_date && !start_date->empty()) body["start_date"] = to_cloud_date(*start_date);
    return body;
}

Json _cloud_debt_update_body(const DebtUpdate &u) {
    Json body = Json::object();
    // Only the members set in `u` are written; a due or start date given as empty text goes as
    // null, while a note goes exactly as given, empty included.
    if (u.person) body["person"] = trim(*u.person);
    if (u.amount) body["amount"] = *u.amount;
    if (u.due_date) body["due_date"] = date_or_null(*u.due_date);
    if (u.note) body["note"] = *u.note;
    if (u.interest_rate) body["interest_rate"] = *u.interest_rate;
    if (u.start_date) body["start_date"] = date_or_null(*u.start_date);
    return body;
}

std::vector<DebtRecord> CloudBackend::get_debts(const std::optional<std::string> &direction,
                                                const std::optional<std::string> &status) {
    // While network access is deferred the answer is an empty list and no request is made.
    if (_defer_cloud_network) return {};
    const CloudReply r =
        send("GET", "/api/debts", std::nullopt, "Could not load debts", {{"direction", direction}, {"status", status}});
    // A 2xx answer that is not a list raises with the default "Cloud error" prefix.
    if (!r.data.is_array()) _cloud_raise("unexpected debts response");
    std::vector<DebtRecord> out;
    out.reserve(r.data.size());
    for (const Json &d : r.data) out.push_back(_debt_dict_to_tuple(d));
    return out;
}

std::int64_t CloudBackend::add_debt(const std::string &person, const std::string &direction,
                                    std::optional<double> amount, const std::optional<std::string> &currency,
                                    const std::optional<std::string> &due_date, const std::optional<std::string> &note,
                                    std::optional<double> interest_rate, const std::optional<std::string> &start_date) {
    const std::string p = trim(person);
    const double rate = interest_rate.value_or(0.0);
    // The local form's checks run before any request, so a value they refuse never reaches the
    // service.
    check_debt_input(p, direction, amount, rate);
    const Json body = _cloud_debt_body(p, direction, *amount, currency, due_date, note, rate, start_date);
    const CloudReply r = send("POST", "/api/debts", body, "Cannot add debt");
    // An answer without a usable integer "id" yields 0.
    return cloud_json::integer(r.data, "id").value_or(0);
}

void CloudBackend::update_debt(std::int64_t debt_id, const DebtUpdate &u) {
    check_debt_update(u);
    const Json body = _cloud_debt_update_body(u);
    // An update that changes nothing sends no request.
    if (body.empty()) return;
    send("PUT", debt_path(debt_id), body, "Cannot update debt");
}

void CloudBackend::delete_debt(std::int64_t debt_id) {
    send("DELETE", debt_path(debt_id), std::nullopt, "Cannot delete debt");
}

// The service marks the debt paid and records the repayment; the rows are
// read again so that it shows.
void CloudBackend::settle_debt(std::int64_t debt_id, const std::string &wallet, const std::string &date) {
    Json body = Json::object();
    body["wallet"] = wallet;
    body["date"] = to_cloud_date(date);
    send("POST", debt_path(debt_id) + "/settle", body, "Cannot settle debt");
    // The cached transaction pages are dropped so the next read fetches the repayment the service
    // recorded.
    _invalidate_cloud_tx_cache();
}

// ---- budgets ----

void CloudBackend::set_budget(const std::string &category, double limit) {
    // The limit passes the local check before any request; the category goes trimmed.
    check_budget_limit(limit);
    Json body = Json::object();
    body["category"] = trim(category);
    body["monthly_limit"] = limit;
    send("PUT", "/api/budgets", body, "Cannot set budget");
}

std::vector<std::pair<std::string, double>> CloudBackend::get_budgets() {
    if (_defer_cloud_network) return {};
    const CloudReply r = send("GET", "/api/budgets", std::nullopt, "Could not load budgets");
    // Budgets arrive as one object mapping each category to its limit, not as a list.
    if (!r.data.is_object()) _cloud_raise("unexpected budgets response");
    std::vector<std::pair<std::string, double>> out;
    out.reserve(r.data.size());
    for (const auto &[category, limit] : r.data.items())
        out.emplace_back(category, cloud_json::real_value(limit).value_or(0.0));
    return out;
}

}  // namespace korvi
