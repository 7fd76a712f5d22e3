#pragma once
// The transactions held in memory in compact form: every text that repeats
// (dates, types, categories, wallets, currencies, notes) is kept once in a
// pool and rows hold its number, so a million rows take tens of megabytes.
// Pure: filled by the store, read by the figures and the table.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/records.h"

namespace korvi {

// Texts kept once each, numbered from 1 in order of arrival; 0 is NULL.
class TextPool {
public:
    static constexpr std::uint32_t NONE = 0;

    TextPool();
    // The index points into the texts: moving keeps them in place, a copy would not.
    TextPool(const TextPool &) = delete;
    TextPool &operator=(const TextPool &) = delete;
    TextPool(TextPool &&) = default;
    TextPool &operator=(TextPool &&) = default;

    std::uint32_t intern(std::string_view s);
    // The number of `s` if it was ever interned, else NONE.
    std::uint32_t find(std::string_view s) const;
    // NONE gives "".
    const std::string &text(std::uint32_t id) const { return texts_[id]; }
    // Ids run 0 .. size() - 1.
    std::uint32_t size() const { return static_cast<std::uint32_t>(texts_.size()); }

private:
    std::deque<std::string> texts_;  // stable addresses for the index's keys
    std::unordered_map<std::string_view, std::uint32_t> index_;
};

// One transaction. Texts are TextPool numbers (NONE for a NULL note or
// currency); `day` is the date as YYYYMMDD when it has the stored form, else
// -1; `created` is "YYYY-MM-DD HH:MM:SS" as the number YYYYMMDDHHMMSS, -1 for
// NULL, and -2 - n for any other text kept as pool text n.
struct LedgerRow {
    std::int64_t id = 0;
    double amount = 0;
    std::int64_t created = -1;
    std::int32_t day = -1;
    std::uint32_t date = 0;
    std::uint32_t type = 0;
    std::uint32_t category = 0;
    std::uint32_t wallet = 0;
    std::uint32_t note = 0;
    std::uint32_t currency = 0;
    bool live = true;  // false: a deleted row's slot, kept so later slots stay put

    bool operator==(const LedgerRow &) const = default;
};

// What one update of the rows did to one slot: `before` is the row as it was
// (none when the slot was empty); the slot itself now holds the row as it is
// (not live when it was deleted).
struct RowChange {
    std::uint32_t slot = 0;
    std::optional<LedgerRow> before;
};

// Rows in slots of ascending id (entry order). A deleted row leaves its slot
// empty; the same id coming back (undo) fills it again, and new ids go at the
// end, so slot numbers of the other rows do not move. Only an id below the
// last one that has no slot inserts in the middle and moves later slots:
// put() then reports it and users rebuild what they hold.
class LedgerRows {
public:
    LedgerRows();

    // Adds the row or replaces the row with its id; answers the slot and
    // whether later slots moved.
    struct PutResult {
        std::uint32_t slot;
        std::optional<LedgerRow> before;
        bool moved_slots = false;
    };
    PutResult put(const TransactionRow &row);
    PutResult put(std::int64_t id, double amount, std::string_view date, std::string_view type,
                  std::string_view category, std::string_view wallet, std::optional<std::string_view> note,
                  std::optional<std::string_view> currency, std::optional<std::string_view> created_at);
    // Empties the slot of `id`; answers the change, none when no such row.
    std::optional<RowChange> remove(std::int64_t id);
    void clear();
    // Drops the empty slots (renumbers every slot).
    void compact();

    std::optional<std::uint32_t> find(std::int64_t id) const;
    std::uint32_t slot_count() const { return static_cast<std::uint32_t>(rows_.size()); }
    std::size_t live_count() const { return live_; }
    const LedgerRow &at(std::uint32_t slot) const { return rows_[slot]; }
    const std::vector<LedgerRow> &slots() const { return rows_; }
    const TextPool &texts() const { return pool_; }
    const std::string &text(std::uint32_t id) const { return pool_.text(id); }

    // The full row of a slot, every field as stored.
    TransactionRow row(std::uint32_t slot) const { return row_of(rows_[slot]); }
    TransactionRow row_of(const LedgerRow &r) const;
    std::optional<std::string> created_at(const LedgerRow &r) const;
    // Every live row in entry order.
    std::vector<TransactionRow> all_rows() const;

    // Pool numbers of the three types ("Income", "Expense", "Transfer") and of
    // the currency "Ks", for quick comparisons.
    std::uint32_t income_id() const { return income_; }
    std::uint32_t expense_id() const { return expense_; }
    std::uint32_t transfer_id() const { return transfer_; }

private:
    LedgerRow make(std::int64_t id, double amount, std::string_view date, std::string_view type,
                   std::string_view category, std::string_view wallet, std::optional<std::string_view> note,
                   std::optional<std::string_view> currency, std::optional<std::string_view> created_at);

    // intern() that first tries the text this column had in the last row.
    std::uint32_t intern_col(int col, std::string_view s);

    TextPool pool_;
    std::vector<LedgerRow> rows_;
    std::uint32_t recent_[6] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    std::size_t live_ = 0;
    std::uint32_t income_ = 0, expense_ = 0, transfer_ = 0;
};

}  // namespace korvi
