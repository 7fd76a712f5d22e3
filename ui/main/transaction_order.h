#pragma once
// The orders of the transaction table over the compact rows. Each order is
// total: the column's key, then the newest first (date descending, then the
// highest id), so ties come out as a stable sort of the default order would
// leave them, and one row's place can be found by binary search.
//
// Text keys sort by the rank of their pool text (Category, Wallet and Note in
// lower case, Type and the date as stored), ranked once and kept across
// sorts; a sort by a text column is then a counting sort of the default
// order. No widgets: the list and the model share it.

#include <cstdint>
#include <vector>

#include "store/ledger_rows.h"
#include "store/row_filter.h"

namespace korvi {

enum class SortKey { Newest, Time, Type, Category, Wallet, Amount, Note };

class RowOrder {
public:
    // Bound to `rows` for as long as their pool keeps its numbers.
    explicit RowOrder(const LedgerRows &rows) : m_rows(&rows) {}

    void set(SortKey key, bool desc) {
        m_key = key;
        m_desc = desc;
    }
    SortKey key() const { return m_key; }
    bool desc() const { return m_desc; }

    // The slots of every live row in this order.
    std::vector<std::uint32_t> sorted(RowKyat &kyat);
    // Whether `a` comes before `b` in this order, the rows taken as given.
    bool before(const LedgerRow &a, const LedgerRow &b, RowKyat &kyat) const;
    // A slot changed in place (`r` as it is now, live or not): the default
    // order, and a rank table that lacks one of its texts, are made again at
    // the next sort.
    void changed(const LedgerRow &r);

private:
    struct Ranks {
        std::vector<std::uint32_t> of;  // by pool number; NO_RANK for a text not ranked
        std::uint32_t count = 0;
        bool valid = false;
    };
    enum Field { F_DATE, F_TYPE, F_CATEGORY, F_WALLET, F_NOTE, F_COUNT };

    const Ranks &ranks(Field f);
    const std::vector<std::uint32_t> &newest_first();
    bool newest_before(const LedgerRow &a, const LedgerRow &b) const;
    int compare_text(Field f, std::uint32_t a, std::uint32_t b) const;

    const LedgerRows *m_rows;
    SortKey m_key = SortKey::Newest;
    bool m_desc = true;
    Ranks m_ranks[F_COUNT];
    std::vector<std::uint32_t> m_base;  // newest first, kept until the rows change
    bool m_base_valid = false;
};

// Doubles as unsigned numbers that sort the same way (-0 and 0 as one).
std::uint64_t sortable_bits(double v);

}  // namespace korvi
