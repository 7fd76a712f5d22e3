// Runs crash trials of the local ledger and prints the tally:
//   korvi_crash_trials [TRIALS] [SEED]   (1,000 trials and a fixed seed by default)
// Exits 1 when any trial failed.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "tests/reliability/crash_trials.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int trials = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20241215);
    const auto tally = korvi::testing::run_crash_trials(KORVI_CRASH_WRITER, trials, seed,
                                                        [](int trial, const korvi::testing::TrialResult &r) {
                                                            std::fprintf(stderr, "trial %d failed:\n%s\n", trial,
                                                                         r.detail.c_str());
                                                        });
    std::printf("%s\n", tally.summary().c_str());
    return tally.integrity_failures || tally.rows_lost || tally.replay_mismatches ? 1 : 0;
}
