/*
 * RowKyat turns a row's amount into kyat with one factor per currency pool number, asked of Rates
 * the first time that currency is met and kept after. RowFilter copies the set conditions of a
 * TxFilter into plain members once. passes then checks them in a fixed order (date, keyword,
 * wallet, category and type, amount) and stops at the first that fails. Keyword and wallet answers
 * are kept per pool number in vectors that grow on demand. The category and type numbers are
 * looked up again whenever the pool has grown. Because these caches fill inside passes, testing a
 * row changes the filter.
 */
#include "store/row_filter.h"

#include <optional>

#include "store/dates.h"
#include "store/myanmar_text.h"
#include "store/text.h"
#include "store/tx_filter.h"

namespace korvi {

namespace {

template <class T>
void grow_to(std::vector<T> &v, std::uint32_t id) {
    // The new size is id + 1 plus half the old size, so ids that climb one by one do not resize
    // every time: size 10 and id 12 give 12 + 1 + 5 = 18. The vector never shrinks, and new slots
    // are zero, which every cache here reads as "not judged".
    if (id >= v.size()) v.resize(std::size_t(id) + 1 + v.size() / 2);
}

// substr clamps to the length of s, so a text shorter than p yields a shorter piece that cannot
// equal p.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
    // The size test must come first, because s.size() - p.size() would wrap around for a text
    // shorter than p.
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Bits of a judged text: judged at all, keyword found inside, and one bit per
// space of the keyword (the part before it ends the note / the part after it
// starts the category).
constexpr std::uint64_t JUDGED = 1ull << 63;
// JUDGED and FOUND take the top two bits, which leaves bits 0 to 61 for keyword spaces, hence the
// limit below.
constexpr std::uint64_t FOUND = 1ull << 62;
constexpr std::size_t MAX_SPACES = 62;

}  // namespace

RowKyat::RowKyat(const LedgerRows &rows, const Rates &rates) : m_rows(&rows), m_rates(rates) {}

double RowKyat::operator()(const LedgerRow &r) {
    // A row with no currency keeps its amount as it is.
    if (r.currency == TextPool::NONE) return r.amount;  // to_ks: no currency, no conversion
    grow_to(m_factor, r.currency);
    grow_to(m_known, r.currency);
    // A separate flag marks a looked-up currency, so any factor Rates returns, zero included, is
    // cached and not asked for again.
    if (!m_known[r.currency]) {
        m_factor[r.currency] = m_rates.rate(m_rows->text(r.currency));
        m_known[r.currency] = 1;
    }
    return r.amount * m_factor[r.currency];
}

RowFilter::RowFilter(const LedgerRows &rows, const TxFilter &f, const Rates &rates)
    : m_rows(&rows), m_kyat(rows, rates) {
    // An empty date string counts as no bound at all.
    if (f.date_from && !f.date_from->empty()) {
        m_from = *f.date_from;
        // date_passes uses the packed day only when both it and the row's day are zero or more,
        // and compares text otherwise.
        m_from_day = packed_day(*m_from);
    }
    if (f.date_to && !f.date_to->empty()) {
        m_to = *f.date_to;
        m_to_day = packed_day(*m_to);
    }
    // The keyword is trimmed, turned into Unicode Myanmar and lower-cased once, and the texts it
    // is matched against are lower-cased in judged.
    if (f.keyword) m_keyword = ascii_lower(unicode_myanmar(trim(*f.keyword)));
    // Each space is a place where the note may end and the category begin: for "rice shop" the one
    // space is at 4.
    for (std::size_t i = 0; i < m_keyword.size(); ++i)
        if (m_keyword[i] == ' ') m_spaces.push_back(i);
    // With more than 62 spaces there are not enough bits, and keyword_passes builds the joined
    // text of each row instead.
    m_keyword_masks = m_spaces.size() <= MAX_SPACES;
    if (filter_is_set(f.wallet)) {
        m_has_wallet = true;
        m_wallet = *f.wallet;
        // A wallet matches by its exact name or as either end of a text of the form "from -> to":
        // with "Cash", "Cash -> KPay" and "KPay -> Cash" both match.
        m_wallet_from = m_wallet + " -> ";
        m_wallet_to = " -> " + m_wallet;
    }
    if (filter_is_set(f.category)) {
        m_has_category = true;
        m_category = *f.category;
    }
    if (filter_is_set(f.type_filter)) {
        m_has_type = true;
        m_type = *f.type_filter;
    }
    m_min = f.amount_min;
    m_max = f.amount_max;
    // Only when no condition is set does passes return true at once.
    m_all = !m_from && !m_to && m_keyword.empty() && !m_has_wallet && !m_has_category && !m_has_type && !m_min &&
            !m_max;
}

bool RowFilter::date_passes(const LedgerRow &r) const {
    // Two dates of the stored form compare as text exactly as their numbers do.
    if (m_from) {
        // With both days packed, whole numbers are compared; otherwise the stored text is
        // compared, and an empty date fails either bound.
        if (r.day >= 0 && m_from_day >= 0) {
            if (r.day < m_from_day) return false;
        } else {
            const std::string &d = m_rows->text(r.date);
            if (d.empty() || d < *m_from) return false;
        }
    }
    if (m_to) {
        if (r.day >= 0 && m_to_day >= 0) {
            if (r.day > m_to_day) return false;
        } else {
            const std::string &d = m_rows->text(r.date);
            if (d.empty() || d > *m_to) return false;
        }
    }
    return true;
}

std::uint64_t RowFilter::judged(std::vector<std::uint64_t> &info, std::uint32_t id, Side side) {
    grow_to(info, id);
    std::uint64_t &bits = info[id];
    // A nonzero value means judged: JUDGED alone keeps a text with no match from being searched
    // again.
    if (!bits) {
        const std::string t = ascii_lower(m_rows->text(id));
        const std::string_view key = m_keyword;
        bits = JUDGED | (t.find(key) != std::string::npos ? FOUND : 0);
        // For "rice shop", a note "bought rice" ends with "rice" and sets bit 0, and a category
        // "Shopping", lower-cased to "shopping", starts with "shop" and sets bit 0. The same bit
        // on both sides means the keyword lies across the space joining them.
        for (std::size_t i = 0; i < m_spaces.size(); ++i)
            if (side == Side::Note ? ends_with(t, key.substr(0, m_spaces[i]))
                                   : starts_with(t, key.substr(m_spaces[i] + 1)))
                bits |= 1ull << i;
    }
    return bits;
}

bool RowFilter::keyword_passes(const LedgerRow &r) {
    if (!m_keyword_masks) {
        // The fallback searches "note category" as a single lower-cased text, the same text the
        // bit test stands for.
        const std::string hay = ascii_lower(m_rows->text(r.note) + " " + m_rows->text(r.category));
        return hay.find(m_keyword) != std::string::npos;
    }
    // The category is judged only when the note does not hold the whole keyword.
    const std::uint64_t note = judged(m_note_info, r.note, Side::Note);
    if (note & FOUND) return true;
    const std::uint64_t cat = judged(m_category_info, r.category, Side::Category);
    if (cat & FOUND) return true;
    return (note & cat & ~(JUDGED | FOUND)) != 0;  // across the joining space
}

bool RowFilter::wallet_passes(std::uint32_t wallet) {
    grow_to(m_wallet_match, wallet);
    std::uint8_t &m = m_wallet_match[wallet];
    if (!m) {
        const std::string &w = m_rows->text(wallet);
        // 2 is stored for a match and 1 for none, so 0 keeps meaning not judged.
        m = w == m_wallet || starts_with(w, m_wallet_from) || ends_with(w, m_wallet_to) ? 2 : 1;
    }
    return m == 2;
}

std::uint32_t RowFilter::resolved(const std::string &text, std::uint32_t &id) {
    // A text not in the pool yet may arrive with a later row.
    if (id == TextPool::NONE) id = m_rows->texts().find(text);
    return id;
}

bool RowFilter::passes(const LedgerRow &r) {
    if (m_all) return true;
    if ((m_from || m_to) && !date_passes(r)) return false;
    if (!m_keyword.empty() && !keyword_passes(r)) return false;
    if (m_has_wallet && !wallet_passes(r.wallet)) return false;
    if (m_has_category || m_has_type) {
        // Only a larger pool can hold the filter's category or type text for the first time, so
        // the lookup is repeated only when the size differs from the last one seen.
        const std::uint32_t pool = m_rows->texts().size();
        if (pool != m_pool_seen) {
            m_pool_seen = pool;
            if (m_has_category) resolved(m_category, m_category_id);
            if (m_has_type) resolved(m_type, m_type_id);
        }
        // A text still absent from the pool belongs to no row, so every row fails.
        if (m_has_category && (m_category_id == TextPool::NONE || r.category != m_category_id)) return false;
        if (m_has_type && (m_type_id == TextPool::NONE || r.type != m_type_id)) return false;
    }
    if (m_min || m_max) {
        // Both bounds are inclusive and compare the converted amount, not the stored one.
        const double ks = m_kyat(r);
        if (m_min && ks < *m_min) return false;
        if (m_max && ks > *m_max) return false;
    }
    return true;
}

}  // namespace korvi
