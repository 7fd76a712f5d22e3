// Transactions in cloud mode: the paged fetch through the shared cache, the
// changes (each empties the cache), and the rows the figures use.
#include <stdexcept>

#include "cloud/cloud_backend.h"
#include "cloud/cloud_members.h"
#include "cloud/defer_network.h"
#include "cloud/tx_page.h"
#include "store/ledger.h"
#include "store/transfer.h"

namespace korvi {

namespace {

// Sent as the limit of each page request. A page that carries fewer items than this ends the
// paging.
constexpr int PAGE_SIZE = 500;

// A change of a transaction fails with an operation error carrying the detail
// ("SESSION_EXPIRED" included), so the form reports it and nothing is shown
// as saved.
class TxChange {
public:
    // Only the pointer is kept, so the text must outlive the object. Every caller passes a string
    // literal.
    explicit TxChange(const char *operation) : m_operation(operation) {}

    // The session is checked before any request is sent. The cache is emptied only after a
    // successful reply, so a failed change leaves the cached rows untouched, and the next read
    // after a success refetches them including the change.
    CloudReply send(const std::string &method, const std::string &path, const std::optional<Json> &body) const {
        const auto token = cloud_session_token_if_any();
        if (!token) fail(SESSION_EXPIRED);
        CloudReply r = cloud_api_request(method, path, body, *token);
        if (!r.ok) fail(r.detail());
        _invalidate_cloud_tx_cache();
        return r;
    }

private:
    [[noreturn]] void fail(const std::string &detail) const {
        throw std::runtime_error(std::string("cloud ") + m_operation + " failed: " + detail);
    }
    const char *m_operation;
};

// For example, tid 17 gives "/api/transactions/17".
std::string tx_path(std::int64_t tid) { return "/api/transactions/" + std::to_string(tid); }

// The rows every read works on; none while the window builds.
SharedTxRows all_rows() {
    // Returns an empty shared list without any request while the flag is set, so lookups find
    // nothing and lists show empty.
    if (_defer_cloud_network) return std::make_shared<const std::vector<TransactionRow>>();
    return _cloud_fetch_all_transaction_rows(cloud_session_token());
}

}  // namespace

SharedTxRows _cloud_fetch_all_transaction_rows(const std::string &token, bool force) {
    // Unless force is set, cached rows for this same token are returned without touching the
    // network.
    if (!force)
        if (SharedTxRows cached = cached_cloud_tx_rows(token)) return cached;
    // The time is taken before the first page request and passed to store_cloud_tx_rows, so the
    // cache records when the fetch began.
    const double started = tx_cache_now();
    auto rows = std::make_shared<std::vector<TransactionRow>>();
    // Fetches pages at offsets 0, 500, 1000 and so on. 1,234 transactions take three requests
    // (500, 500, 234). Exactly 1,000 also takes three, because the third page returns 0 items.
    for (std::int64_t offset = 0;; offset += PAGE_SIZE) {
        const CloudRawReply page =
            cloud_api_request_raw("GET", "/api/transactions", std::nullopt, token,
                                  {{"limit", std::to_string(PAGE_SIZE)}, {"offset", std::to_string(offset)}});
        if (!page.ok) {
            // An expired session goes through _cloud_raise instead of the generic runtime_error
            // below.
            if (page.failure == SESSION_EXPIRED) _cloud_raise(SESSION_EXPIRED);
            throw std::runtime_error("cloud transactions fetch failed: " + page.failure);
        }
        std::size_t items = 0;
        // read_tx_page appends the page's rows to rows and reports through items how many the page
        // carried.
        switch (read_tx_page(page.body, *rows, items)) {
        case TxPageRead::rows: break;
        case TxPageRead::not_json: throw std::runtime_error(std::string("cloud transactions fetch failed: ") + NETWORK_FAILURE);
        case TxPageRead::not_a_list: throw std::runtime_error("cloud transactions response was not a list");
        }
        if (items < static_cast<std::size_t>(PAGE_SIZE)) break;
    }
    SharedTxRows shared = std::move(rows);
    store_cloud_tx_rows(token, shared, started);
    return shared;
}

std::int64_t CloudBackend::add_transaction(const std::string &date, const std::string &ttype,
                                           const std::string &category, double amount,
                                           const std::optional<std::string> &note, const std::string &wallet,
                                           const std::string &currency) {
    const CloudReply r = TxChange("add_transaction")
                             .send("POST", "/api/transactions",
                                   _cloud_tx_body(date, ttype, category, amount, wallet, currency, note));
    // A reply without a readable id gives 0.
    return cloud_json::integer(r.data, "id").value_or(0);
}

void CloudBackend::update_transaction(std::int64_t tid, const std::string &date, const std::string &ttype,
                                      const std::string &category, double amount,
                                      const std::optional<std::string> &note, const std::string &wallet,
                                      const std::string &currency) {
    TxChange("update_transaction")
        .send("PUT", tx_path(tid), _cloud_tx_body(date, ttype, category, amount, wallet, currency, note));
}

void CloudBackend::delete_transaction(std::int64_t tid) {
    TxChange("delete_transaction").send("DELETE", tx_path(tid), std::nullopt);
}

void CloudBackend::do_transfer(const std::string &from_wallet, const std::string &to_wallet, double amount,
                               const std::optional<std::string> &note, const std::string &date) {
    // A transfer is stored as a single transaction of type "Transfer". Its wallet comes from
    // make_transfer_wallet and its currency is always "Ks".
    add_transaction(date, "Transfer", std::string(TRANSFER_CATEGORY), amount, note,
                    make_transfer_wallet(from_wallet, to_wallet), "Ks");
}

// Each row comes back as a new transaction (a new id and entry time); the
// first failure stops, leaving the rows before it restored.
void CloudBackend::restore_transactions(const std::vector<TransactionRow> &rows) {
    for (const auto &r : rows)
        add_transaction(r.date, r.type, r.category, r.amount, r.note, r.wallet, r.currency.value_or(""));
}

std::optional<TransactionRow> CloudBackend::get_transaction_by_id(std::int64_t tid) {
    const SharedTxRows rows = all_rows();
    // A linear scan over every row. No match, or an empty list while the network is deferred,
    // gives nullopt.
    for (const auto &r : *rows)
        if (r.id == tid) return r;
    return std::nullopt;
}

std::vector<TransactionRow> CloudBackend::get_all_transactions(const TxFilter &f) {
    const SharedTxRows rows = all_rows();
    return _filter_tx_rows(*rows, f);  // the service's order, not sorted here
}

// Copies the whole vector, while shared_summary_rows hands out the cached one without copying.
std::vector<TransactionRow> CloudBackend::summary_rows() { return *all_rows(); }

std::shared_ptr<const std::vector<TransactionRow>> CloudBackend::shared_summary_rows() { return all_rows(); }

std::shared_ptr<const std::vector<TransactionRow>> CloudBackend::fresh_summary_rows() {
    // force bypasses the cache, and the fetched rows replace what it held for this token.
    return _cloud_fetch_all_transaction_rows(cloud_session_token(), true);
}

}  // namespace korvi
