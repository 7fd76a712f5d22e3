#pragma once
// The Excel workbook of every transaction: one sheet "Transactions", a header
// row, one row per transaction in the order given, an empty row, then the
// income, expense and balance totals in kyat. No widgets, no store access.

#include <string>
#include <vector>

#include "store/money.h"
#include "store/records.h"

namespace korvi {

inline constexpr const char *EXCEL_SHEET_NAME = "Transactions";

// Writes the workbook at `path` (UTF-8), replacing any file there. Amounts
// are written as stored; the totals convert with `rates`, transfers counted
// in neither. Throws std::runtime_error with the writer's message on failure.
void write_transactions_workbook(const std::string &path, const std::vector<TransactionRow> &rows,
                                 const Rates &rates);

}  // namespace korvi
