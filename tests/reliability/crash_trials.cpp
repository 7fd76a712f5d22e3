/*
 * Runs a series of crash trials drawn from one seed and adds up their results in a CrashTally with
 * a one-line summary.
 */
#include "tests/reliability/crash_trials.h"

#include <QTemporaryDir>
#include <random>

namespace korvi::testing {

std::string CrashTally::summary() const {
    return "trials " + std::to_string(trials) + ", integrity failures " + std::to_string(integrity_failures) +
           ", committed rows lost " + std::to_string(rows_lost) + ", replay mismatches " +
           std::to_string(replay_mismatches) + " (writes committed " + std::to_string(writes_committed) +
           ", killed during a write " + std::to_string(killed_mid_write) + ")";
}

CrashTally run_crash_trials(const QString &writer, int trials, std::uint32_t seed,
                            const std::function<void(int, const TrialResult &)> &on_failure) {
    CrashTally tally;
    // One generator gives each trial its writer seed and a kill point from 1 to 40, so the same
    // seed draws the same series.
    std::mt19937 rng(seed);
    for (int i = 0; i < trials; ++i) {
        const std::uint32_t writer_seed = rng();
        const int kill_after = std::uniform_int_distribution<int>(1, 40)(rng);
        // A new empty folder for each trial, removed when dir goes out of scope at the end of the
        // iteration.
        QTemporaryDir dir;
        const TrialResult r = run_crash_trial(writer, dir.path(), writer_seed, kill_after);
        ++tally.trials;
        tally.writes_committed += r.committed;
        // Each bool adds 0 or 1.
        tally.killed_mid_write += r.in_flight;
        tally.integrity_failures += !r.integrity_ok;
        tally.rows_lost += r.rows_lost;
        tally.replay_mismatches += !r.matches_replay;
        // A trial fails on a damaged file, any lost row or a replay mismatch.
        if (!r.integrity_ok || r.rows_lost || !r.matches_replay) on_failure(i, r);
    }
    return tally;
}

}  // namespace korvi::testing
