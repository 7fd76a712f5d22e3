/*
 * Filters and orders transaction rows already in memory. PreparedFilter works out the keyword and
 * the two wallet patterns from a TxFilter once, and its passes() then checks one row against every
 * condition that is set. tx_passes_filter prepares a filter for a single row, while filter_tx_rows
 * prepares one and reuses it for the whole list. sort_newest_first sorts small keys instead of
 * rows, then moves each row into place in key order.
 */
#include "store/tx_filter.h"

#include <algorithm>
#include <cstdint>

#include "store/dates.h"
#include "store/myanmar_text.h"
#include "store/text.h"

namespace korvi {

// An empty text and "All" both mean no condition, the same as an unset value.
bool filter_is_set(const std::optional<std::string> &v) { return v && !v->empty() && *v != "All"; }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

// The filter with its texts prepared once rather than per row.
struct PreparedFilter {
    const TxFilter &f;
    std::string keyword;  // trimmed, lower-cased, Myanmar in Unicode; empty = none
    std::string wallet_from, wallet_to;

    explicit PreparedFilter(const TxFilter &filter) : f(filter) {
        // A keyword made only of white space trims to empty and so sets no condition; lower-casing
        // here matches the lower-cased text it is searched in.
        if (f.keyword) keyword = ascii_lower(unicode_myanmar(trim(*f.keyword)));
        // With wallet "Cash", wallet_from is "Cash -> " and wallet_to is " -> Cash", the two ends
        // of a transfer in the form make_transfer_wallet writes.
        if (filter_is_set(f.wallet)) {
            wallet_from = *f.wallet + " -> ";
            wallet_to = " -> " + *f.wallet;
        }
    }

    bool passes(const TransactionRow &r, const Rates &rates) const {
        // Dates compare as strings, and a row without a date fails any bound that is set.
        if (f.date_from && !f.date_from->empty() && (r.date.empty() || r.date < *f.date_from)) return false;
        if (f.date_to && !f.date_to->empty() && (r.date.empty() || r.date > *f.date_to)) return false;
        if (!keyword.empty()) {
            // Stored and fetched text is already in the form the keyword
            // was put in (Unicode, marks in one order): compared as it is.
            const std::string hay = ascii_lower(r.note.value_or("") + " " + r.category);
            if (hay.find(keyword) == std::string::npos) return false;
        }
        // A row passes on its own wallet, or as a transfer out of it (prefix) or into it (suffix).
        if (filter_is_set(f.wallet) && r.wallet != *f.wallet && !starts_with(r.wallet, wallet_from) &&
            !ends_with(r.wallet, wallet_to))
            return false;
        if (filter_is_set(f.category) && r.category != *f.category) return false;
        if (filter_is_set(f.type_filter) && r.type != *f.type_filter) return false;
        if (f.amount_min || f.amount_max) {
            // Both bounds are in Ks after conversion: with amount_min 1000, a row worth 999.5 Ks
            // fails.
            double ks = rates.to_ks(r.amount, r.currency);
            if (f.amount_min && ks < *f.amount_min) return false;
            if (f.amount_max && ks > *f.amount_max) return false;
        }
        return true;
    }
};

}  // namespace

bool tx_passes_filter(const TransactionRow &row, const TxFilter &f, const Rates &rates) {
    // Prepares the filter again on each call, so filter_tx_rows is the one to use for a list.
    return PreparedFilter(f).passes(row, rates);
}

std::vector<TransactionRow> filter_tx_rows(const std::vector<TransactionRow> &rows, const TxFilter &f,
                                           const Rates &rates) {
    PreparedFilter pf(f);
    std::vector<TransactionRow> out;
    for (const auto &r : rows)
        if (pf.passes(r, rates)) out.push_back(r);
    return out;
}

namespace {


}  // namespace

std::vector<TransactionRow> sort_newest_first(std::vector<TransactionRow> rows) {
    // Sort small keys and move each row once: far cheaper than swapping rows.
    struct Key {
        std::int32_t date;
        std::int64_t id;
        std::uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    // A negative packed_day marks a date it could not pack; a single such row sends every row to
    // the text comparison, so one order holds for them all.
    bool all_packed = true;
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        std::int32_t d = packed_day(rows[i].date);
        all_packed = all_packed && d >= 0;
        keys.push_back({d, rows[i].id, i});
    }
    if (all_packed) {
        std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
            // Later day first; on the same day the higher id comes first.
            return a.date != b.date ? a.date > b.date : a.id > b.id;
        });
    } else {
        // Dates from outside data: compare as text, as the stored form sorts.
        std::sort(keys.begin(), keys.end(), [&rows](const Key &a, const Key &b) {
            int c = rows[a.index].date.compare(rows[b.index].date);
            return c != 0 ? c > 0 : a.id > b.id;
        });
    }
    std::vector<TransactionRow> out;
    out.reserve(rows.size());
    // Each row is moved out of the by-value input once, leaving the input's rows moved-from.
    for (const Key &k : keys) out.push_back(std::move(rows[k.index]));
    return out;
}

}  // namespace korvi
