#pragma once
// One crash trial of the local ledger: a writer process is killed with
// SIGKILL at a random moment; the ledger is then reopened and checked
// against a replay of every write the writer reported done.

#include <QString>
#include <cstdint>
#include <string>

namespace korvi::testing {

struct TrialResult {
    int committed = 0;           // writes reported done before the kill
    bool in_flight = false;      // a write had begun and was not reported
    bool integrity_ok = false;   // PRAGMA integrity_check said "ok"
    int rows_lost = 0;           // committed transaction rows missing afterwards
    bool matches_replay = false; // rows, lists, budgets, debts and figures as replayed
    std::string detail;          // what differed, for the failure message
};

// Runs `writer` (korvi_crash_writer) on a fresh ledger in `dir`, kills it once
// it has reported `kill_after` writes done (it may have run a little further),
// and checks the ledger. `dir` must be empty; APPDATA is changed and set back.
TrialResult run_crash_trial(const QString &writer, const QString &dir, std::uint32_t seed, int kill_after);

}  // namespace korvi::testing
