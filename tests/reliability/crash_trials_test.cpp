// Crash trials of the local ledger: writers killed with SIGKILL at random
// moments never leave a damaged file, never lose a write they reported done,
// and every figure matches a replay of those writes. KORVI_CRASH_TRIALS sets
// how many (100 by default; bench/reliability runs 1,000).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/reliability/crash_trials.h"

namespace korvi::testing {
namespace {

TEST(CrashTrials, AKilledWriterLosesNothingItReportedDone) {
    const char *env = std::getenv("KORVI_CRASH_TRIALS");
    const int trials = env ? std::atoi(env) : 100;
    const auto tally = run_crash_trials(KORVI_CRASH_WRITER, trials, 20241215, [](int trial, const TrialResult &r) {
        ADD_FAILURE() << "trial " << trial << ": " << r.committed << " writes done, integrity "
                      << (r.integrity_ok ? "ok" : "FAILED") << ", rows lost " << r.rows_lost << "\n"
                      << r.detail;
    });
    std::printf("%s\n", tally.summary().c_str());
    EXPECT_EQ(tally.trials, trials);
    // The kills land both between writes and inside them.
    if (trials >= 100) {
        EXPECT_GT(tally.killed_mid_write, 0);
    }
}

}  // namespace
}  // namespace korvi::testing
