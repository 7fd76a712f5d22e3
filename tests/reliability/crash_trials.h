#pragma once
// A run of crash trials with kill points drawn from one seed, and its tally.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/reliability/crash_trial.h"

namespace korvi::testing {

struct CrashTally {
    int trials = 0;
    int integrity_failures = 0;
    int rows_lost = 0;
    int replay_mismatches = 0;
    int writes_committed = 0;
    int killed_mid_write = 0;
    std::string summary() const;  // "trials N, integrity failures N, committed rows lost N, ..."
};

// Runs `trials` trials in fresh folders under the temporary folder; each
// writer is killed after 1 to 40 reported writes. `on_failure` sees every
// trial that failed.
CrashTally run_crash_trials(const QString &writer, int trials, std::uint32_t seed,
                            const std::function<void(int trial, const TrialResult &)> &on_failure);

}  // namespace korvi::testing
