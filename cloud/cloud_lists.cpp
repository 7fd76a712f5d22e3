// Categories and wallets in cloud mode. Renames and deletions find the record
// by its exact name in the service's list; everything that follows from them
// (the rows and budgets that hold the old name) is the service's work.
#include <algorithm>

#include "cloud/client_identity.h"
#include "cloud/cloud_backend.h"
#include "cloud/cloud_members.h"
#include "cloud/defer_network.h"
#include "store/local_backend.h"
#include "store/store_error.h"
#include "store/text.h"
#include "store/transfer.h"

namespace korvi {

namespace {

// Only these two types have category lists: any other type gives an empty list from
// get_categories_for_type and a StoreError when adding.
bool valid_category_type(const std::string &t) { return t == "Income" || t == "Expense"; }

// The list of records of one kind; failures raise with `prefix`, an answer
// that is not a list with "unexpected {kind} response".
Json list_records(const std::string &path, const QueryParams &query, const std::string &token, const char *kind,
                  const char *prefix) {
    // A failed request raises with `prefix` before the shape is checked, so the "unexpected" error
    // only follows a successful answer.
    CloudReply r = cloud_api_request("GET", path, std::nullopt, token, query);
    if (!r.ok) _cloud_raise(r.detail(), prefix);
    if (!r.data.is_array()) _cloud_raise(std::string("unexpected ") + kind + " response");
    return std::move(r.data);
}

Json _cloud_list_wallets(const std::string &token) {
    return list_records("/api/wallets", {}, token, "wallets", "Could not load wallets");
}

Json _cloud_list_categories(const std::string &token, const std::string &ttype) {
    // The type travels as a query parameter; an empty type would drop out of the query.
    return list_records("/api/categories", {{"type", ttype}}, token, "categories", "Could not load categories");
}

// Exact, case-sensitive match on "name"; with duplicates the first record in the service's order
// wins, and a record without a name never matches.
std::optional<Json> first_named(const Json &records, const std::string &name) {
    for (const Json &r : records)
        if (cloud_json::text(r, "name") == name) return r;
    return std::nullopt;
}

std::vector<std::string> names_of(const Json &records) {
    std::vector<std::string> out;
    out.reserve(records.size());
    // A record without a name gives an empty text, keeping the list as long as the records.
    for (const Json &r : records) out.push_back(cloud_json::text(r, "name").value_or(""));
    return out;
}

bool contains(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// A change that answers the record: success or `_cloud_raise` with `prefix`.
CloudReply change(const std::string &method, const std::string &path, const std::optional<Json> &body,
                  const std::string &token, const char *prefix) {
    CloudReply r = cloud_api_request(method, path, body, token);
    if (!r.ok) _cloud_raise(r.detail(), prefix);
    return r;
}

// The service's spelling wins when the answer is an object with a name; otherwise the trimmed name
// that was sent is returned.
std::string answered_name(const CloudReply &r, const std::string &fallback) {
    auto name = cloud_json::text(r.data, "name");
    return name && r.data.is_object() ? *name : fallback;
}

Json rename_body(const std::string &new_name, const Json &record) {
    Json body = Json::object();
    body["name"] = new_name;
    // The record's current sort_order goes back unchanged beside the new name, 0 when it has none.
    body["sort_order"] = cloud_json::integer(record, "sort_order").value_or(0);
    return body;
}

std::string id_path(const char *base, const Json &record) {
    // A record without an integer id gives a path ending in 0, e.g. "/api/wallets/0".
    return std::string(base) + std::to_string(cloud_json::integer(record, "id").value_or(0));
}

[[noreturn]] void refuse_reorder() {
    // Reordering always throws in cloud mode, with the text in the interface language.
    throw StoreError(cloud_text("err_cloud_reorder", "Reorder isn't available in cloud sync mode."));
}

}  // namespace

// ---- categories ----

std::vector<std::string> CloudBackend::get_categories_for_type(const std::string &ttype) {
    // An invalid type or deferred network answers an empty list without a request.
    if (_defer_cloud_network || !valid_category_type(ttype)) return {};
    return names_of(_cloud_list_categories(cloud_session_token(), ttype));
}

std::int64_t CloudBackend::count_category_usage(const std::string &ttype, const std::string &name) {
    // Counted locally over the shared summary rows, by exact type and category name.
    const SharedTxRows rows = shared_summary_rows();
    return std::count_if(rows->begin(), rows->end(),
                         [&](const TransactionRow &r) { return r.type == ttype && r.category == name; });
}

std::string CloudBackend::add_custom_category(const std::string &ttype, const std::string &name) {
    const std::string n = trim(name);
    if (n.empty()) throw StoreError("Category name is empty");
    if (!valid_category_type(ttype)) throw StoreError("Invalid type");
    Json body = Json::object();
    body["type"] = ttype;
    body["name"] = n;
    return answered_name(change("POST", "/api/categories", body, cloud_session_token(), "Cannot add category"), n);
}

void CloudBackend::reorder_categories(const std::string &, const std::vector<std::string> &) { refuse_reorder(); }

std::string CloudBackend::rename_category(const std::string &ttype, const std::string &old_name,
                                          const std::string &new_name) {
    const std::string n = trim(new_name);
    if (trim(old_name).empty() || n.empty()) throw StoreError("Category name is empty");
    // The old name as passed is compared with the trimmed new one; an unchanged name returns
    // without any request.
    if (old_name == n) return n;
    const std::string token = cloud_session_token();
    // The record is looked up by the old name untrimmed, since first_named needs an exact match.
    const auto record = first_named(_cloud_list_categories(token, ttype), old_name);
    if (!record) throw StoreError("Category not found");
    const CloudReply r = change("PUT", id_path("/api/categories/", *record), rename_body(n, *record), token,
                                "Cannot rename category");
    // Cached rows still carry the old name, so they are dropped once the service has renamed the
    // record.
    _invalidate_cloud_tx_cache();
    return answered_name(r, n);
}

void CloudBackend::delete_category(const std::string &ttype, const std::string &name) {
    const std::string token = cloud_session_token();
    // A name absent from the list, and the last remaining category, are both refused before any
    // deletion request.
    const auto names = names_of(_cloud_list_categories(token, ttype));
    if (!contains(names, name)) throw StoreError("Category not found");
    if (names.size() <= 1) throw StoreError("Keep at least one category");
    // The list is fetched a second time to find the record's id, so a record gone between the two
    // reads still raises "Category not found".
    const auto record = first_named(_cloud_list_categories(token, ttype), name);
    if (!record) throw StoreError("Category not found");
    change("DELETE", id_path("/api/categories/", *record), std::nullopt, token, "Cannot delete category");
}

// ---- wallets ----

std::vector<std::string> CloudBackend::get_wallets() {
    if (_defer_cloud_network) return {};
    return names_of(_cloud_list_wallets(cloud_session_token()));
}

std::int64_t CloudBackend::count_wallet_usage(const std::string &name) {
    const SharedTxRows rows = shared_summary_rows();
    std::int64_t count = 0;
    for (const auto &r : *rows) {
        // Income and Expense rows count when their wallet matches exactly.
        if (r.type == "Income" || r.type == "Expense") {
            count += r.wallet == name;
        } else if (r.type == "Transfer") {
            // A transfer keeps both wallets in one field, split here; it counts once even when
            // both ends name the wallet.
            const auto [from, to] = split_transfer_wallet(r.wallet);
            count += (from && *from == name) || (to && *to == name);
        }
    }
    return count;
}

std::string CloudBackend::add_wallet(const std::string &name) {
    const std::string n = trim(name);
    // The new wallet name passes the local form's check before any request.
    check_wallet_name(n);
    Json body = Json::object();
    body["name"] = n;
    return answered_name(change("POST", "/api/wallets", body, cloud_session_token(), "Cannot add wallet"), n);
}

void CloudBackend::reorder_wallets(const std::vector<std::string> &) { refuse_reorder(); }

std::string CloudBackend::rename_wallet(const std::string &old_name, const std::string &new_name) {
    const std::string n = trim(new_name);
    // The old name only has to be non-blank; the new one passes the full wallet-name check.
    if (trim(old_name).empty()) throw StoreError("Wallet name is empty");
    check_wallet_name(n);
    if (old_name == n) return n;
    const std::string token = cloud_session_token();
    const auto record = first_named(_cloud_list_wallets(token), old_name);
    if (!record) throw StoreError("Wallet not found");
    const CloudReply r =
        change("PUT", id_path("/api/wallets/", *record), rename_body(n, *record), token, "Cannot rename wallet");
    // Cached rows still name the old wallet, so they are dropped after the service's rename.
    _invalidate_cloud_tx_cache();
    return answered_name(r, n);
}

void CloudBackend::delete_wallet(const std::string &name) {
    const std::string token = cloud_session_token();
    const auto names = names_of(_cloud_list_wallets(token));
    if (!contains(names, name)) throw StoreError("Wallet not found");
    // Deleting the only wallet is refused; the service is never asked.
    if (names.size() <= 1) throw StoreError("Keep at least one wallet");
    // A second fetch finds the record's id; if it vanished in between, "Wallet not found" is
    // raised.
    const auto record = first_named(_cloud_list_wallets(token), name);
    if (!record) throw StoreError("Wallet not found");
    change("DELETE", id_path("/api/wallets/", *record), std::nullopt, token, "Cannot delete wallet");
}

}  // namespace korvi
