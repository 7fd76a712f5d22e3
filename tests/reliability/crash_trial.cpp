/*
 * Runs one crash trial: run_writer spawns the writer on an empty ledger under crashed, reads its
 * report lines from a pipe and kills it with SIGKILL. run_crash_trial then checks the killed file,
 * reopens it, and replays every write reported done on a second ledger under replayed. The two
 * ledgers are compared both as dumps and as figures, and replayed transaction rows missing from
 * the killed ledger are counted. LedgerAt switches the store between folders through APPDATA, so
 * the order is fixed: crashed first in its own scope, then replayed until the function returns.
 */
#include "tests/reliability/crash_trial.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <set>
#include <sstream>
#include <vector>

#include "store/clock.h"
#include "store/ledger.h"
#include "store/paths.h"
#include "store/rates.h"
#include "store/schema.h"
#include "tests/reliability/crash_ops.h"
#include "tests/reliability/ledger_dump.h"

extern char **environ;

namespace korvi::testing {

namespace {

// Points the store at the ledger of `dir` for one scope.
class LedgerAt {
public:
    // Saves APPDATA before repointing so the destructor can put it back; paths and the rate cache
    // are redone both times.
    explicit LedgerAt(const QString &dir) : m_old(qgetenv("APPDATA")) { point(dir.toUtf8()); }
    ~LedgerAt() { point(m_old); }
    LedgerAt(const LedgerAt &) = delete;
    LedgerAt &operator=(const LedgerAt &) = delete;

private:
    static void point(const QByteArray &dir) {
        qputenv("APPDATA", dir);
        init_app_paths();
        // Rates cached from one ledger must not carry over to the next.
        clear_rate_cache();
    }
    QByteArray m_old;
};

struct WriterLog {
    std::vector<std::pair<std::string, std::string>> done;  // op line, result
    std::optional<std::string> in_flight;                    // op line begun, not reported
};

// Starts the writer with APPDATA at `dir`, kills it after `kill_after` DONE
// lines and reads everything it wrote before it died.
WriterLog run_writer(const QString &writer, const QString &dir, std::uint32_t seed, int kill_after) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the pipe's write end, and the child drops the read end.
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string path = writer.toStdString(), seed_text = std::to_string(seed);
    // The child gets only these three variables, not the parent's environment.
    std::vector<std::string> env{"APPDATA=" + dir.toStdString(), "QT_QPA_PLATFORM=offscreen", "KORVI_TESTING=1"};
    std::vector<char *> envp, argv{const_cast<char *>(path.c_str()), const_cast<char *>(seed_text.c_str()), nullptr};
    for (auto &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent's copy of the write end must close, or read would never reach end of file after
    // the child dies.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + path);
    }

    WriterLog log;
    std::string pending, buffer;
    bool killed = false;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(out[0], chunk, sizeof chunk);
        // A read interrupted by a signal is retried; 0 (child gone, pipe drained) or an error ends
        // the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
            const std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            // READY and other lines are ignored; a DONE counts only after a BEGIN and pairs with
            // that BEGIN's op line.
            if (line.rfind("BEGIN ", 0) == 0) {
                log.in_flight = line.substr(6);
            } else if (line.rfind("DONE ", 0) == 0 && log.in_flight) {
                log.done.emplace_back(*log.in_flight, line.substr(5));
                log.in_flight.reset();
                if (!killed && static_cast<int>(log.done.size()) >= kill_after) {
                    // Reading continues after the kill until end of file, so DONE lines already in
                    // the pipe still count: with kill_after 5 the log may hold 6, and a BEGIN read
                    // last stays in_flight.
                    kill(pid, SIGKILL);
                    killed = true;
                }
            }
        }
    }
    close(out[0]);
    // A writer that stopped on its own is killed anyway, and waitpid reaps it.
    if (!killed) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return log;
}

// Everything a window shows from the ledger, as text.
std::string figures() {
    std::ostringstream out;
    // Seventeen significant digits print each double exactly, so any difference in a sum shows in
    // the text.
    out.precision(17);
    const Totals b = get_balance();
    out << "balance " << b.income << " " << b.expense << " " << b.balance << "\n";
    for (const auto &[name, value] : get_wallet_balances()) out << "wallet " << name << " " << value << "\n";
    for (const auto &[name, value] : get_budgets()) out << "budget " << name << " " << value << "\n";
    for (const auto &[name, value] : get_category_totals("Expense")) out << "expense " << name << " " << value << "\n";
    const auto [owed_to_me, i_owe] = get_debt_totals();
    out << "debts " << owed_to_me << " " << i_owe << "\n";
    for (const auto &d : get_debts()) out << "debt " << d.id << " " << d.person << " " << d.status << " " << d.amount << "\n";
    return out.str();
}

std::vector<std::string> transaction_lines(const std::string &dump) {
    std::vector<std::string> rows;
    std::istringstream in(dump);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Any line starting with '[' opens a section; only lines under "[transactions]" are kept,
        // up to the next header.
        if (!line.empty() && line.front() == '[') inside = line == "[transactions]";
        else if (inside) rows.push_back(line);
    }
    return rows;
}

}  // namespace

TrialResult run_crash_trial(const QString &writer, const QString &dir, std::uint32_t seed, int kill_after) {
    TrialResult result;
    const QString crashed = dir + "/crashed", replayed = dir + "/replayed";
    QDir().mkpath(crashed);
    QDir().mkpath(replayed);
    const WriterLog log = run_writer(writer, crashed, seed, kill_after);
    result.committed = static_cast<int>(log.done.size());
    result.in_flight = log.in_flight.has_value();

    const QString crashed_db = crashed + "/KorviWallet/tracker.db";
    // Checked on the file as the kill left it, before init_db below can change it.
    result.integrity_ok = integrity_of(crashed_db) == "ok";
    if (!result.integrity_ok) result.detail = "integrity check: " + integrity_of(crashed_db);

    std::string crashed_dump, crashed_figures;
    {
        LedgerAt at(crashed);
        init_db();  // what the program's next start does
        crashed_dump = dump_ledger(db_file());
        crashed_figures = figures();
    }

    // The writer's clock, so that entry times replay alike.
    set_clock(std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 15), QTime(9, 0))));
    // at stays in force to the end, so the in-flight retry below also writes to the replayed
    // ledger.
    LedgerAt at(replayed);
    init_db();
    for (const auto &[line, reported] : log.done) {
        const std::string again = apply_op(*from_line(line));
        // A different answer, such as "id 7" where the writer said "id 6", is recorded and the
        // replay goes on.
        if (again != reported) result.detail += "replay of '" + line + "' gave " + again + ", not " + reported + "\n";
    }
    std::string replay_dump = dump_ledger(db_file());
    std::string replay_figures = figures();

    // Rows the writer had committed that the ledger no longer holds.
    const auto kept = transaction_lines(crashed_dump);
    const std::set<std::string> kept_set(kept.begin(), kept.end());
    // Counted from the replay side: each whole dump line the replay holds that the killed ledger
    // lacks.
    for (const auto &row : transaction_lines(replay_dump))
        if (!kept_set.count(row)) ++result.rows_lost;

    bool same = crashed_dump == replay_dump && crashed_figures == replay_figures;
    if (!same && log.in_flight) {
        // The write under way when the kill came may have committed.
        apply_op(*from_line(*log.in_flight));
        // If applying that write makes the ledgers alike, it explains every difference and no
        // committed row counts as lost.
        same = dump_ledger(db_file()) == crashed_dump && figures() == crashed_figures;
        if (same) result.rows_lost = 0;
    }
    // detail also holds any integrity message and any answer mismatch, so either one fails the
    // match even when the dumps agree.
    result.matches_replay = same && result.detail.empty();
    if (!same) result.detail += "ledger differs from the replay:\n" + crashed_dump + "\n---\n" + replay_dump;
    return result;
}

}  // namespace korvi::testing
