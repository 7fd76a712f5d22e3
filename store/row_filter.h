#pragma once
// The transaction filter and the kyat value applied to the compact rows held
// in memory. Every text a condition looks at is judged once per pool number
// and the answer kept, so testing a row costs a few integer lookups. Both are
// bound to one LedgerRows and stay valid while its pool keeps its numbers:
// rows put or removed later are fine (new texts are judged when first met),
// rows read again into another pool are not.
//
// Single-threaded: the caches fill as rows are tested.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/ledger_rows.h"
#include "store/money.h"
#include "store/records.h"

namespace korvi {

// A row's amount in kyat at fixed rates, exactly as Rates::to_ks gives it.
class RowKyat {
public:
    RowKyat(const LedgerRows &rows, const Rates &rates);

    double operator()(const LedgerRow &r);
    const Rates &rates() const { return m_rates; }

private:
    const LedgerRows *m_rows;
    Rates m_rates;
    std::vector<double> m_factor;  // by currency pool number
    std::vector<std::uint8_t> m_known;
};

// Selects exactly the rows tx_passes_filter selects.
class RowFilter {
public:
    RowFilter(const LedgerRows &rows, const TxFilter &filter, const Rates &rates);

    bool passes(const LedgerRow &r);
    // No condition at all: every row passes.
    bool selects_all() const { return m_all; }

private:
    bool date_passes(const LedgerRow &r) const;
    bool keyword_passes(const LedgerRow &r);
    // The bits of one note or category text, judged once per pool number: the
    // keyword inside it, and for each space of the keyword whether the part
    // before it ends the note / the part after it starts the category.
    enum class Side { Note, Category };
    std::uint64_t judged(std::vector<std::uint64_t> &info, std::uint32_t id, Side side);
    bool wallet_passes(std::uint32_t wallet);
    std::uint32_t resolved(const std::string &text, std::uint32_t &id);

    const LedgerRows *m_rows;
    RowKyat m_kyat;
    bool m_all = true;

    std::optional<std::string> m_from, m_to;  // set and not empty
    std::int32_t m_from_day = -1, m_to_day = -1;

    // The keyword, lower-cased; each space in it may be where the note ends
    // and the category begins ("note category" is what is searched).
    std::string m_keyword;
    std::vector<std::size_t> m_spaces;
    bool m_keyword_masks = true;  // false: too many spaces, the row's text is built
    std::vector<std::uint64_t> m_note_info, m_category_info;  // by pool number, 0 = not judged

    std::string m_wallet, m_wallet_from, m_wallet_to;
    bool m_has_wallet = false;
    std::vector<std::uint8_t> m_wallet_match;  // 0 not judged, 1 no, 2 yes

    std::string m_category, m_type;
    bool m_has_category = false, m_has_type = false;
    std::uint32_t m_category_id = TextPool::NONE, m_type_id = TextPool::NONE;
    std::uint32_t m_pool_seen = 0;  // pool size when the two were looked up

    std::optional<double> m_min, m_max;
};

}  // namespace korvi
