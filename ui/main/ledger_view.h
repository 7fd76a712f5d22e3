#pragma once
// What the main window's last full refresh read, kept for the flows that
// follow it without reading again (the list's filters, the menus, undo).

#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace korvi {

struct LedgerView {
    std::optional<std::vector<TransactionRow>> rows;  // every row; none before the first read
    TxFilter filter;                                  // the filter the list shows
    bool has_filter = false;
    std::vector<std::string> wallets;                    // the menus' wallet list
    std::vector<std::string> income_cats, expense_cats;  // cloud mode's last lists
    std::vector<TransactionRow> last_deleted;            // what Ctrl+Z brings back
};

}  // namespace korvi
