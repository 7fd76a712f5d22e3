/*
 * Keeps and reads back compact ledger rows. Each text goes through a pool that numbers every
 * distinct string once. Rows hold those numbers in a vector sorted by id, and creation stamps of
 * the fixed form are packed into integers. put() builds a row with make(), which interns each
 * column through a cache of that column's last text, then appends, overwrites or inserts by id.
 * remove() only clears the live flag, so slot numbers hold until compact() drops the dead slots.
 * row_of() turns numbers and packed stamps back into text.
 */
#include "store/ledger_rows.h"

#include <algorithm>

#include "store/dates.h"

namespace korvi {

// Slot 0 holds an empty string, so NONE maps to "" and interned texts are numbered from 1.
TextPool::TextPool() { texts_.emplace_back(); }

std::uint32_t TextPool::intern(std::string_view s) {
    if (auto it = index_.find(s); it != index_.end()) return it->second;
    const auto id = static_cast<std::uint32_t>(texts_.size());
    // Index keys are views into these strings; appending to a deque leaves earlier elements where
    // they are, so older keys stay valid.
    const std::string &kept = texts_.emplace_back(s);
    index_.emplace(std::string_view(kept), id);
    return id;
}

std::uint32_t TextPool::find(std::string_view s) const {
    auto it = index_.find(s);
    return it == index_.end() ? NONE : it->second;
}


namespace {

// "YYYY-MM-DD HH:MM:SS" as YYYYMMDDHHMMSS, or -1 for any other text.
std::int64_t packed_stamp(std::string_view s) {
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return -1;
    std::int64_t v = 0;
    // Only digit positions are read; for example "1234-56-78 90:12:34" gives 12345678901234.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

std::string unpack_stamp(std::int64_t v) {
    char out[20] = "0000-00-00 00:00:00";
    // Digits are written from the right, one decimal digit per position, while the template
    // supplies the separators.
    for (int i : {18, 17, 15, 14, 12, 11, 9, 8, 6, 5, 3, 2, 1, 0}) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return std::string(out, 19);
}

}  // namespace

LedgerRows::LedgerRows()
    : income_(pool_.intern("Income")), expense_(pool_.intern("Expense")), transfer_(pool_.intern("Transfer")) {}

LedgerRow LedgerRows::make(std::int64_t id, double amount, std::string_view date, std::string_view type,
                           std::string_view category, std::string_view wallet, std::optional<std::string_view> note,
                           std::optional<std::string_view> currency, std::optional<std::string_view> created_at) {
    LedgerRow r;
    r.id = id;
    r.amount = amount;
    r.date = intern_col(0, date);
    r.day = packed_day(date);
    r.type = intern_col(1, type);
    r.category = intern_col(2, category);
    r.wallet = intern_col(3, wallet);
    r.note = note ? intern_col(4, *note) : TextPool::NONE;
    r.currency = currency ? intern_col(5, *currency) : TextPool::NONE;
    if (created_at) {
        r.created = packed_stamp(*created_at);
        // Pool numbers are at least 1, so other text gives -3 or below and never meets -1 (NULL)
        // or a packed stamp. Pool text 7 is stored as -9.
        if (r.created < 0) r.created = -2 - static_cast<std::int64_t>(pool_.intern(*created_at));
    }
    return r;
}

std::uint32_t LedgerRows::intern_col(int col, std::string_view s) {
    // Rows read in entry order repeat their neighbours' dates, types and
    // currencies; a comparison is cheaper than a hash.
    std::uint32_t &last = recent_[col];
    // The sentinel value means the column has seen no text yet. Columns 0 to 5 are date, type,
    // category, wallet, note and currency.
    if (last != ~0u && pool_.text(last) == s) return last;
    return last = pool_.intern(s);
}

LedgerRows::PutResult LedgerRows::put(const TransactionRow &t) {
    // The views borrow from `t` only for this call; the pool keeps its own copies of every text.
    auto opt = [](const std::optional<std::string> &s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    return put(t.id, t.amount, t.date, t.type, t.category, t.wallet, opt(t.note), opt(t.currency), opt(t.created_at));
}

LedgerRows::PutResult LedgerRows::put(std::int64_t id, double amount, std::string_view date, std::string_view type,
                                      std::string_view category, std::string_view wallet,
                                      std::optional<std::string_view> note, std::optional<std::string_view> currency,
                                      std::optional<std::string_view> created_at) {
    LedgerRow r = make(id, amount, date, type, category, wallet, note, currency, created_at);
    PutResult out{0, std::nullopt, false};
    // Ids above the last slot are appended without a search, which is the usual case when rows are
    // read in ascending id order.
    if (rows_.empty() || rows_.back().id < id) {
        out.slot = static_cast<std::uint32_t>(rows_.size());
        rows_.push_back(r);
        ++live_;
        return out;
    }
    // The binary search relies on rows_ staying sorted by id, which every branch of put keeps.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), id,
                               [](const LedgerRow &row, std::int64_t v) { return row.id < v; });
    out.slot = static_cast<std::uint32_t>(it - rows_.begin());
    if (it != rows_.end() && it->id == id) {
        // A live row's old value goes into `before`. A dead slot being filled again counts as live
        // once more, because make() sets live to true.
        if (it->live) out.before = *it;
        else ++live_;
        *it = r;
        return out;
    }
    // Inserting shifts every later slot by one, so the caller learns that slot numbers past this
    // one changed.
    rows_.insert(it, r);
    ++live_;
    out.moved_slots = true;
    return out;
}

std::optional<RowChange> LedgerRows::remove(std::int64_t id) {
    auto slot = find(id);
    if (!slot) return std::nullopt;
    LedgerRow &r = rows_[*slot];
    // The copy is taken before live is cleared, so `before` holds the row as it was.
    RowChange c{*slot, r};
    r.live = false;
    --live_;
    return c;
}

void LedgerRows::clear() {
    rows_.clear();
    live_ = 0;
}

void LedgerRows::compact() {
    // Only dead rows go, so live_ stays correct, but later slots are renumbered.
    std::erase_if(rows_, [](const LedgerRow &r) { return !r.live; });
}

std::optional<std::uint32_t> LedgerRows::find(std::int64_t id) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), id,
                               [](const LedgerRow &row, std::int64_t v) { return row.id < v; });
    // Dead slots count as absent, so removing an id a second time answers none.
    if (it == rows_.end() || it->id != id || !it->live) return std::nullopt;
    return static_cast<std::uint32_t>(it - rows_.begin());
}

std::optional<std::string> LedgerRows::created_at(const LedgerRow &r) const {
    if (r.created == -1) return std::nullopt;
    if (r.created >= 0) return unpack_stamp(r.created);
    return pool_.text(static_cast<std::uint32_t>(-2 - r.created));
}

TransactionRow LedgerRows::row_of(const LedgerRow &r) const {
    TransactionRow t;
    t.id = r.id;
    t.date = pool_.text(r.date);
    t.type = pool_.text(r.type);
    t.category = pool_.text(r.category);
    t.wallet = pool_.text(r.wallet);
    t.amount = r.amount;
    if (r.note != TextPool::NONE) t.note = pool_.text(r.note);
    if (r.currency != TextPool::NONE) t.currency = pool_.text(r.currency);
    t.created_at = created_at(r);
    return t;
}

std::vector<TransactionRow> LedgerRows::all_rows() const {
    std::vector<TransactionRow> out;
    // Exactly the live rows are copied, so live_ is the final size.
    out.reserve(live_);
    for (const auto &r : rows_)
        if (r.live) out.push_back(row_of(r));
    return out;
}

}  // namespace korvi
