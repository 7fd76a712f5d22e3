#pragma once
// What the main window's last refresh read, kept for the flows that follow it
// without reading again (the list's filters, the menus, undo).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/ledger_rows.h"
#include "store/records.h"

namespace korvi {

struct LedgerView {
    // Every row: the local ledger's in-memory rows (ledger_state()) or
    // `cloud_rows`; none before the first read.
    const LedgerRows *rows = nullptr;
    LedgerRows cloud_rows;  // cloud mode's last rows
    TxFilter filter;        // the filter the list shows
    bool has_filter = false;
    // What the list was last handed in full; a local refresh with the same
    // rows and filter hands it only the rows that changed.
    const LedgerRows *shown_rows = nullptr;
    TxFilter shown_filter;
    std::uint64_t shown_version = 0;  // ledger_state().version() after the list's last update
    std::vector<std::string> wallets;                    // the menus' wallet list
    std::vector<std::string> income_cats, expense_cats;  // cloud mode's last lists
    std::vector<TransactionRow> last_deleted;            // what Ctrl+Z brings back
};

}  // namespace korvi
