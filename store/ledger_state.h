#pragma once
// The one owner of the local ledger held in memory: every transaction in
// compact form, the menus' lists, the budgets, the debt totals and every
// dashboard figure. The main window paints from it, so its sections read one
// snapshot.
//
// refresh() brings it up to date. The database logs the id of every
// transaction that any connection inserts, changes or deletes (triggers on
// the table), so after a change only those rows are read again and the
// figures move by their difference. Everything is read again on first use,
// after mark_stale() (restore, renames and deletes of categories and
// wallets), when the rates in force or the day changed, when the ledger file
// is another one, and when the change log cannot account for what happened.
// PRAGMA data_version tells cheaply whether anything was committed at all.
//
// Local mode and the interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/ledger_rows.h"
#include "store/metrics.h"
#include "store/money.h"

namespace korvi {

// Everything the dashboard and the menus paint.
struct LedgerFigures {
    std::vector<std::string> wallets;
    std::vector<std::string> income_categories;
    std::vector<std::string> expense_categories;
    std::vector<std::pair<std::string, double>> budgets;
    std::pair<double, double> debt_totals{0, 0};
    DashboardMetrics metrics;

    bool operator==(const LedgerFigures &) const = default;
};

// What one refresh did to the rows.
struct LedgerDelta {
    enum class Kind {
        Unchanged,  // nothing was committed since the last refresh
        Changed,    // `changes` lists every slot that changed
        Full,       // everything was read again: slots may all differ
    };
    Kind kind = Kind::Full;
    std::vector<RowChange> changes;
};

class LedgerState {
public:
    LedgerState();
    ~LedgerState();
    LedgerState(const LedgerState &) = delete;
    LedgerState &operator=(const LedgerState &) = delete;

    LedgerDelta refresh();
    // Whether a refresh now would find nothing: one cheap question to the
    // database, nothing read.
    bool up_to_date() const;
    // The next refresh reads everything.
    void mark_stale();

    const LedgerRows &rows() const;
    const LedgerFigures &figures() const;
    // The rates and "today" the figures were computed with.
    const Rates &rates() const;
    const Period &period() const;

    // Counts the refreshes that changed something. A holder of rows handed
    // out by refresh() that sees it move by more than its own refresh missed a
    // delta and must take everything again.
    std::uint64_t version() const;

    // How many full reads and how many change-only refreshes ran (for tests
    // and benchmarks).
    std::uint64_t full_reads() const;
    std::uint64_t change_reads() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The program's one instance.
LedgerState &ledger_state();

}  // namespace korvi
