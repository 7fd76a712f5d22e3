// The child of the crash trials: writes through the store operations until
// it is killed. Before each write it prints "BEGIN <op>", after the write has
// returned "DONE <result>", each line in one write(2) on standard output.
// Usage: korvi_crash_writer SEED (the ledger is the one APPDATA points at).
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <cstdlib>
#include <memory>
#include <string>

#include "store/clock.h"
#include "store/paths.h"
#include "store/schema.h"
#include "tests/reliability/crash_ops.h"

using namespace korvi;

namespace {

void say(const std::string &line) {
    const std::string out = line + "\n";
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n <= 0) std::_Exit(3);
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    QCoreApplication app(argc, argv);
    init_app_paths();
    set_clock(std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 15), QTime(9, 0))));
    init_db();
    std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
    say("READY");
    // The next write is drawn before this one is reported, so that the kill,
    // which follows a report, lands inside a write as often as between two.
    auto op = testing::draw_op(rng);
    for (;;) {
        say("BEGIN " + testing::to_line(op));
        const std::string result = testing::apply_op(op);
        auto next = testing::draw_op(rng);
        say("DONE " + result);
        op = std::move(next);
    }
}
