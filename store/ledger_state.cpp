#include "store/ledger_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

#include "store/db.h"
#include "store/exact_sum.h"
#include "store/ledger.h"
#include "store/local_backend.h"
#include "store/paths.h"
#include "store/rates.h"
#include "store/transfer.h"

namespace korvi {

namespace {

// Which file a path names now: a restore swaps the file under the same name.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileIdentity &) const = default;
};
std::optional<FileIdentity> identity_of(const QString &path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// The running sums behind every dashboard figure. Adding a row and taking it
// away again are the same step with the sign turned, and the sums are exact,
// so the figures always equal what summing the current rows gives.
class RunningFigures {
public:
    void reset(const Rates &rates, const Period &period) {
        *this = RunningFigures();
        rates_ = rates;
        period_ = period;
    }

    void apply(const LedgerRows &rows, const LedgerRow &r, double sign) {
        const double ks = sign * kyat(rows, r);
        const bool inc = r.type == rows.income_id(), exp = r.type == rows.expense_id();
        if (inc || exp) {
            wallet_sum(rows, r.wallet).add(inc ? ks : -ks);
        } else if (r.type == rows.transfer_id()) {
            const auto &ends = transfer_ends(rows, r.wallet);
            if (ends) {
                names_[ends->first].second.add(-ks);
                names_[ends->second].second.add(ks);
            }
        }
        if (!inc && !exp) return;
        all_.add(inc, ks);
        const std::string &date = rows.text(r.date);
        if (date == period_.today) today_.add(inc, ks);
        if (date_in_month(date, period_.this_month)) {
            this_month_.add(inc, ks);
            if (exp) {
                Spent &s = spent_[r.category];
                s.sum.add(ks);
                if (sign > 0) s.ids.insert(r.id);
                else s.ids.erase(r.id);
                if (s.ids.empty()) spent_.erase(r.category);
            }
        } else if (date_in_month(date, period_.last_month)) {
            last_month_.add(inc, ks);
        }
    }

    DashboardMetrics metrics(const LedgerRows &rows, const std::vector<std::string> &wallets) const {
        DashboardMetrics m;
        m.balance = all_.totals();
        m.today = today_.totals();
        // Spending by category in order of first entry, as one pass in entry order lists them.
        std::vector<std::pair<std::int64_t, std::uint32_t>> order;
        order.reserve(spent_.size());
        for (const auto &[cat, s] : spent_) order.emplace_back(*s.ids.begin(), cat);
        std::sort(order.begin(), order.end());
        for (const auto &[first, cat] : order) m.spent_map.emplace_back(rows.text(cat), spent_.at(cat).sum.value());
        m.insight = month_comparison_of(this_month_.totals(), last_month_.totals(), m.spent_map);
        m.month_income = m.insight.this_income;
        std::set<std::string_view> seen;
        for (const auto &w : wallets) {
            if (!seen.insert(w).second) continue;
            auto it = name_index_.find(w);
            m.wallet_balances.emplace_back(w, it == name_index_.end() ? 0.0 : names_[it->second].second.value());
        }
        return m;
    }

private:
    struct Spent {
        ExactSum sum;
        std::set<std::int64_t> ids;  // this month's expense rows of the category
    };

    double kyat(const LedgerRows &rows, const LedgerRow &r) {
        if (r.currency == TextPool::NONE) return r.amount;
        if (rate_.size() <= r.currency) rate_.resize(rows.texts().size(), -1);
        double &rate = rate_[r.currency];
        if (rate < 0) rate = rates_.rate(rows.text(r.currency));
        return r.amount * rate;
    }

    std::size_t name_of(const std::string &name) {
        auto [it, inserted] = name_index_.try_emplace(name, names_.size());
        if (inserted) names_.emplace_back(name, ExactSum());
        return it->second;
    }
    ExactSum &wallet_sum(const LedgerRows &rows, std::uint32_t wallet) {
        if (plain_.size() <= wallet) plain_.resize(rows.texts().size(), -1);
        if (plain_[wallet] < 0) plain_[wallet] = static_cast<std::int64_t>(name_of(rows.text(wallet)));
        return names_[static_cast<std::size_t>(plain_[wallet])].second;
    }
    const std::optional<std::pair<std::size_t, std::size_t>> &transfer_ends(const LedgerRows &rows,
                                                                              std::uint32_t wallet) {
        auto [it, inserted] = ends_.try_emplace(wallet);
        if (inserted) {
            auto [from, to] = split_transfer_wallet(rows.text(wallet));
            if (from && to) it->second = std::pair(name_of(*from), name_of(*to));
        }
        return it->second;
    }

    Rates rates_;
    Period period_;
    ExactTotals all_, today_, this_month_, last_month_;
    std::map<std::uint32_t, Spent> spent_;
    // Wallet sums by name; `names_` keeps node-free storage, the index finds them.
    std::vector<std::pair<std::string, ExactSum>> names_;
    std::map<std::string, std::size_t, std::less<>> name_index_;
    std::vector<double> rate_;        // kyat per unit, by currency text
    std::vector<std::int64_t> plain_;  // name of an income or expense wallet text
    std::unordered_map<std::uint32_t, std::optional<std::pair<std::size_t, std::size_t>>> ends_;
};

constexpr const char *ROW_SELECT = "SELECT id, date, type, category, wallet, amount, note, currency, created_at FROM transactions";

LedgerRows::PutResult put_row(LedgerRows &rows, const Statement &st) {
    return rows.put(st.int64(0), st.real(5), st.text_view(1), st.text_view(2), st.text_view(3), st.text_view(4),
                    st.opt_text_view(6), st.opt_text_view(7), st.opt_text_view(8));
}

// The last sequence number the log ever handed out (its entries may have
// been removed since; the counter never goes back).
std::int64_t log_end(Db &db) {
    return db.scalar_int("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'ledger_changes'), 0)");
}

// Larger change sets are read whole: one pass is cheaper than many lookups.
constexpr std::size_t MANY_CHANGES = 4096;

}  // namespace

struct LedgerState::Impl {
    LedgerRows rows;
    LedgerFigures figures;
    RunningFigures running;
    Rates rates;
    Period period;
    bool stale = true;
    QString path;
    std::optional<FileIdentity> identity;
    std::unique_ptr<Db> monitor;  // read-only; outlives single operations
    std::int64_t data_version = -1;
    std::int64_t last_seq = 0;
    bool has_log = false;
    std::uint64_t full_reads = 0, change_reads = 0;

    LedgerDelta full();
    // The same file, rates and day as the last read, and a change log to read.
    bool log_usable() const {
        return !stale && monitor && has_log && db_file() == path && identity_of(path) == identity &&
               current_rates() == rates && current_period() == period;
    }
    std::optional<LedgerDelta> changes();
    void read_lists();
    void open();
};

void LedgerState::Impl::open() {
    monitor.reset();
    path = db_file();
    identity = identity_of(path);
    monitor = std::make_unique<Db>(path, Db::ReadOnly{});
}

void LedgerState::Impl::read_lists() {
    figures.wallets = get_wallets();
    figures.income_categories = get_categories_for_type("Income");
    figures.expense_categories = get_categories_for_type("Expense");
    figures.budgets = get_budgets();
    figures.debt_totals = get_debt_totals();
    figures.metrics = running.metrics(rows, figures.wallets);
}

LedgerDelta LedgerState::Impl::full() {
    stale = true;
    // What the log holds now is covered by the read that follows; a failure
    // here only leaves it longer.
    try {
        Db db;
        db.exec("DELETE FROM ledger_changes");
    } catch (const DbError &) {
    }
    open();
    rows = LedgerRows();
    {
        ReadTransaction read(*monitor);
        data_version = monitor->scalar_int("PRAGMA data_version");
        has_log = monitor->scalar_int("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'ledger_changes'") > 0;
        last_seq = has_log ? log_end(*monitor) : 0;
        auto st = monitor->prepare(std::string(ROW_SELECT) + " ORDER BY id ASC");
        while (st.step()) put_row(rows, st);
    }
    rates = current_rates();
    period = current_period();
    running.reset(rates, period);
    for (const auto &r : rows.slots()) running.apply(rows, r, 1.0);
    read_lists();
    stale = false;
    ++full_reads;
    return LedgerDelta{LedgerDelta::Kind::Full, {}};
}

// The rows the log names since the last look; none when only a full read can tell.
std::optional<LedgerDelta> LedgerState::Impl::changes() {
    if (!log_usable()) return std::nullopt;
    const std::int64_t version = monitor->scalar_int("PRAGMA data_version");
    if (version == data_version) return LedgerDelta{LedgerDelta::Kind::Unchanged, {}};

    LedgerDelta delta{LedgerDelta::Kind::Changed, {}};
    {
        ReadTransaction read(*monitor);
        std::vector<std::int64_t> ids;
        std::int64_t seq = last_seq;
        auto log = monitor->prepare("SELECT seq, tx_id FROM ledger_changes WHERE seq > ? ORDER BY seq");
        log.bind(1, last_seq);
        while (log.step()) {
            // A hole in the sequence: entries were removed by someone else.
            if (log.int64(0) != seq + 1) return std::nullopt;
            seq = log.int64(0);
            ids.push_back(log.int64(1));
            if (ids.size() > MANY_CHANGES) return std::nullopt;
        }
        // Entries handed out but gone from the end of the log.
        if (seq != log_end(*monitor)) return std::nullopt;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        auto one = monitor->prepare(std::string(ROW_SELECT) + " WHERE id = ?");
        for (std::int64_t id : ids) {
            one.bind(1, id);
            if (one.step()) {
                auto put = put_row(rows, one);
                if (put.moved_slots) return std::nullopt;
                delta.changes.push_back({put.slot, put.before});
            } else if (auto removed = rows.remove(id)) {
                delta.changes.push_back(*removed);
            }
            one.reset();
        }
        last_seq = seq;
        data_version = version;
    }
    for (const RowChange &c : delta.changes) {
        if (c.before) running.apply(rows, *c.before, -1.0);
        if (rows.at(c.slot).live) running.apply(rows, rows.at(c.slot), 1.0);
    }
    read_lists();
    ++change_reads;
    return delta;
}

LedgerState::LedgerState() : d_(std::make_unique<Impl>()) {}
LedgerState::~LedgerState() = default;

bool LedgerState::up_to_date() const {
    try {
        return d_->log_usable() && d_->monitor->scalar_int("PRAGMA data_version") == d_->data_version;
    } catch (const DbError &) {
        return false;
    }
}

LedgerDelta LedgerState::refresh() {
    try {
        if (auto delta = d_->changes()) return std::move(*delta);
    } catch (const DbError &) {
        // Whatever went wrong, a full read either recovers or reports it.
    }
    return d_->full();
}

void LedgerState::mark_stale() {
    d_->stale = true;
    d_->monitor.reset();
}

const LedgerRows &LedgerState::rows() const { return d_->rows; }
const LedgerFigures &LedgerState::figures() const { return d_->figures; }
const Rates &LedgerState::rates() const { return d_->rates; }
const Period &LedgerState::period() const { return d_->period; }
std::uint64_t LedgerState::version() const { return d_->full_reads + d_->change_reads; }
std::uint64_t LedgerState::full_reads() const { return d_->full_reads; }
std::uint64_t LedgerState::change_reads() const { return d_->change_reads; }

LedgerState &ledger_state() {
    static LedgerState state;
    return state;
}

}  // namespace korvi
