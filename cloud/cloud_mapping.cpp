// The service's records as the store's records, the transaction body, the
// session token, and the installation of the cloud backend.
#include <charconv>
#include <cmath>

#include "cloud/client_identity.h"
#include "cloud/cloud_backend.h"
#include "cloud/cloud_members.h"
#include "cloud/session.h"
#include "store/dates.h"
#include "store/store_error.h"

namespace korvi {

namespace cloud_json {

// Returns a pointer only when the record is an object and the name is present with a non-null
// value. A missing name, a JSON null and a record that is not an object (an array, a number) all
// give nullptr, so callers treat them alike.
const Json *member(const Json &record, const char *name) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(name);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

// A string member is returned as it is. Any other non-null value comes back as its JSON text, so
// 12.5 becomes "12.5" and true becomes "true".
std::optional<std::string> text(const Json &record, const char *name) {
    const Json *m = member(record, name);
    if (!m) return std::nullopt;
    if (m->is_string()) return m->get<std::string>();
    return m->dump();
}

std::optional<double> real(const Json &record, const char *name) {
    const Json *m = member(record, name);
    return m ? real_value(*m) : std::nullopt;
}

// A JSON number converts directly. A string must parse completely as a finite double: "12.5" gives
// 12.5, but "12.5 Ks", "" or "inf" give nothing, because from_chars must use up every character
// and the result must be finite.
std::optional<double> real_value(const Json &value) {
    const Json *m = &value;
    if (m->is_number()) return m->get<double>();
    if (m->is_string()) {
        const std::string &s = m->get_ref<const std::string &>();
        double v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const Json &record, const char *name) {
    const Json *m = member(record, name);
    if (!m) return std::nullopt;
    if (m->is_number_integer()) return m->get<std::int64_t>();
    if (m->is_number_float()) {
        const double d = m->get<double>();
        // A float converts only when it is finite, whole and below 9e18 in magnitude, which keeps
        // the cast inside the int64 range. For example, 42.0 gives 42, while 42.5 and 1e19 give
        // nothing.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
        return std::nullopt;
    }
    if (m->is_string()) {
        const std::string &s = m->get_ref<const std::string &>();
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The text must be a complete base-10 integer with no spaces. "42" and "-7" convert, but
        // "42.0", " 42" and digits beyond the int64 range fail.
        if (ec == std::errc() && end == s.data() + s.size()) return v;
    }
    return std::nullopt;
}

}  // namespace cloud_json

namespace {
// A date as the store keeps it: ISO when it is one, otherwise unchanged.
std::string iso_or_unchanged(const std::string &value) { return normalize_date_to_iso(value).value_or(value); }
}  // namespace

// Builds a store row from one service transaction. Missing members fall back to id 0, empty
// strings and amount 0.0, so a sparse record still yields a row instead of an error. note and
// created_at stay absent when they were absent.
TransactionRow _cloud_tx_row_tuple(const Json &tx) {
    using namespace cloud_json;
    TransactionRow r;
    r.id = integer(tx, "id").value_or(0);
    r.date = iso_or_unchanged(text(tx, "date").value_or(""));
    r.type = text(tx, "type").value_or("");
    r.category = text(tx, "category").value_or("");
    r.wallet = text(tx, "wallet").value_or("");
    r.amount = real(tx, "amount").value_or(0.0);
    r.note = text(tx, "note");
    const auto currency = text(tx, "currency");
    // An absent or empty currency becomes "Ks", the same default that _cloud_tx_body sends.
    r.currency = currency && !currency->empty() ? *currency : "Ks";
    r.created_at = text(tx, "created_at");
    return r;
}

DebtRecord _debt_dict_to_tuple(const Json &debt) {
    using namespace cloud_json;
    // A missing date stays absent and an empty one stays "". Only non-empty text passes through
    // iso_or_unchanged.
    auto date = [&](const char *name) -> std::optional<std::string> {
        auto v = text(debt, name);
        if (v && !v->empty()) v = iso_or_unchanged(*v);
        return v;
    };
    DebtRecord d;
    d.id = integer(debt, "id").value_or(0);
    d.person = text(debt, "person").value_or("");
    d.direction = text(debt, "direction").value_or("");
    d.amount = real(debt, "amount").value_or(0.0);
    // currency and status are assigned only when present, so otherwise the record keeps the value
    // it was constructed with.
    if (auto c = text(debt, "currency")) d.currency = *c;
    d.due_date = date("due_date");
    d.note = text(debt, "note");
    if (auto s = text(debt, "status")) d.status = *s;
    d.wallet = text(debt, "wallet");
    d.settled_tx_id = integer(debt, "settled_tx_id");
    // Unlike the transaction row, created_at is a plain string here, so when it is absent it
    // becomes "".
    d.created_at = text(debt, "created_at").value_or("");
    d.interest_rate = real(debt, "interest_rate").value_or(0.0);
    d.start_date = date("start_date");
    return d;
}

// Builds the body used by both add (POST) and update (PUT). The date is converted with
// to_cloud_date.
Json _cloud_tx_body(const std::string &date, const std::string &ttype, const std::string &category, double amount,
                    const std::string &wallet, const std::optional<std::string> &currency,
                    const std::optional<std::string> &note) {
    Json body = Json::object();
    body["date"] = to_cloud_date(date);
    body["type"] = ttype;
    body["category"] = category;
    body["amount"] = amount;
    body["wallet"] = wallet;
    body["currency"] = currency && !currency->empty() ? *currency : "Ks";
    // An absent or empty note is sent as JSON null rather than "".
    body["note"] = note && !note->empty() ? Json(*note) : Json(nullptr);
    return body;
}

std::optional<std::string> cloud_session_token_if_any() {
    const auto session = load_cloud_session();
    if (!session) return std::nullopt;
    return session->token;
}

std::string cloud_session_token() {
    auto token = cloud_session_token_if_any();
    // A missing session surfaces as CloudSessionExpired with the session-expired text. Use
    // cloud_session_token_if_any where no session is not an error.
    if (!token) throw CloudSessionExpired(session_expired_text());
    return std::move(*token);
}

// Replaces the active backend with a new CloudBackend through set_cloud_backend.
void install_cloud_backend() { set_cloud_backend(std::make_shared<CloudBackend>()); }

}  // namespace korvi
