#pragma once
// Column lists and answer forms of transactions and debts, shared by the
// routes that return them.

#include <cstddef>
#include <string>

#include "server/sql.h"

namespace korvi::cloud {

inline constexpr const char *TX_COLUMNS = "id, date, type, category, wallet, amount, note, currency, created_at";
inline constexpr const char *DEBT_COLUMNS =
    "id, person, direction, amount, currency, due_date, note, status, wallet, settled_tx_id, created_at, "
    "interest_rate, start_date";

// Appends a row selected with TX_COLUMNS as a JSON object; dates DD/MM/YYYY.
void append_tx_json(std::string &out, const SqlRow &row);
inline void append_tx_json(std::string &out, const SqlResult &r, size_t i) { append_tx_json(out, SqlResultRow(r, i)); }
// Row i (selected with DEBT_COLUMNS) as a JSON object text.
std::string debt_json_text(const SqlResult &r, size_t i);

}  // namespace korvi::cloud
