#pragma once
// The transaction filter applied to rows already in memory. It selects the
// same rows as the SQL form of get_all_transactions.

#include <vector>

#include "store/money.h"
#include "store/records.h"

namespace korvi {

// True when the text is a real condition (not unset, empty or "All").
bool filter_is_set(const std::optional<std::string> &v);

bool tx_passes_filter(const TransactionRow &row, const TxFilter &f, const Rates &rates);

// Rows that pass, in their given order (no sorting).
std::vector<TransactionRow> filter_tx_rows(const std::vector<TransactionRow> &rows, const TxFilter &f,
                                           const Rates &rates);

// Table order: newest day first, then the most recently added (highest id).
std::vector<TransactionRow> sort_newest_first(std::vector<TransactionRow> rows);

// Lower-cases ASCII letters only, as SQLite's LIKE does.
std::string ascii_lower(std::string_view s);

}  // namespace korvi
