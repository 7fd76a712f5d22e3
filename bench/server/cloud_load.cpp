// Load benchmark of korvi-cloud on loopback: pages of 500 transactions and
// single writes at N connections against an account of 100,000 transactions,
// with the server's resident memory sampled over the run.
//
//   korvi_cloud_load [--duration SECONDS] [--connections N] [--rows N] [--slow N]
//                    [--accounts N] [--store sqlite|postgres|all] [--benchmark_format=json]
//                    [--server PATH] [--server-arg --NAME=VALUE]... [--server-log FILE]
//
// Phases: GET pages at offsets spread over the whole account (what a client
// reading everything does), GET of the first page only, POST of one transaction,
// the page phase again while N slow clients (--slow, default 500) hold
// connections open, sending one header line a second and reconnecting when the
// server's head deadline closes them; on PostgreSQL also a mixed run over
// --accounts accounts (default 1,000) of 1,000 transactions each, four page
// reads to one write, spread over the accounts.
// Prints per store and phase: requests per second, p50/p99 latency, errors;
// then one line per target of the SQLite run: "<name> ratio=<r> target=<t>
// PASS|FAIL", where a ratio of 1 or more passes (measured/target for rates,
// target/measured for latency and memory growth). PostgreSQL figures are
// printed without targets; failed requests fail either store.
#include <arpa/inet.h>
#include <httplib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The process environment, passed unchanged to every server spawned below.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

// main fills one of these from the command line and copies it into g_opts, which spawn and Server
// read.
struct Options {
    double duration = 10;
    int connections = 32;
    int rows = 100000;
    int slow = 500;
    int accounts = 1000;
    std::string store = "all";
    bool json_out = false;
    std::string server_bin = KORVI_CLOUD_BIN;    // --server: compare another build
    std::vector<std::string> server_args;        // --server-arg: e.g. --db-connections=8
    std::string server_log = "/dev/null";
};
Options g_opts;

// A ratio of 1 or more passes. target_value is only printed and reported.
struct Target {
    std::string name;
    double ratio, target_value;
    std::string unit;
};
std::vector<Target> g_targets;

// argv[0] is always server_bin. The pointers in argv point into full, which outlives the
// posix_spawn call.
pid_t spawn(const std::vector<std::string> &args, int in_fd, int out_fd) {
    std::vector<std::string> full{g_opts.server_bin};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // A negative descriptor leaves the child's stdin or stdout as inherited.
    if (in_fd >= 0) posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    // The request log: thrown away unless --server-log names a file.
    posix_spawn_file_actions_addopen(&fa, 2, g_opts.server_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, full[0].c_str(), &fa, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start korvi-cloud");
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Feeds the password to the server's "user add" command on its stdin. The parent closes its read
// end and, after writing, its write end, so the child sees end of input.
void add_user(const std::string &url) {
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe");
    pid_t pid = spawn({"user", "add", "bench@example.com", "--db", url}, in[0], -1);
    close(in[0]);
    const char pw[] = "bench-pass\n";
    if (write(in[1], pw, sizeof pw - 1) < 0) throw std::runtime_error("write");
    close(in[1]);
    int st = 0;
    waitpid(pid, &st, 0);
    // Any exit other than a normal exit with status 0 counts as failure.
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw std::runtime_error("user add failed");
}

struct Server {
    pid_t pid = -1;
    int port = 0;
    explicit Server(const std::string &url) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        // Port 0 lets the system choose a free port, which the server reports on its first stdout
        // line.
        std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0", "--db", url};
        for (auto &a : g_opts.server_args) {
            auto eq = a.find('=');
            // Each --NAME=VALUE is split at the first '=' into two arguments: "--db-connections=8"
            // becomes "--db-connections" and "8". Without '=' it stays one argument.
            args.push_back(a.substr(0, eq));
            if (eq != std::string::npos) args.push_back(a.substr(eq + 1));
        }
        pid = spawn(args, -1, out[1]);
        close(out[1]);
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line.push_back(ch);
        close(out[0]);
        auto colon = line.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("korvi-cloud did not start");
        port = std::stoi(line.substr(colon + 1));
    }
    // Asks the server to stop and reaps it, so no stray server outlives the store's run.
    ~Server() {
        kill(pid, SIGTERM);
        int st = 0;
        waitpid(pid, &st, 0);
    }
    // Returns the VmRSS value in KiB, or 0 if the line is not found. getline skips the rest of
    // each other line.
    long rss_kib() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        long v = 0;
        while (in >> key) {
            if (key == "VmRSS:") {
                in >> v;
                return v;
            }
            std::getline(in, key);
        }
        return 0;
    }
};

// CPU seconds used so far by a process (user + system), from /proc.
double cpu_seconds(const std::string &pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing starts after the last ')' because the command name inside the parentheses can itself
    // contain spaces or parentheses.
    size_t at = text.rfind(')');
    if (at == std::string::npos) return 0;
    std::istringstream fields(text.substr(at + 2));
    std::string f;
    double ticks = 0;
    // The first field after ") " is field 3 of stat. Fields 14 and 15 are user and system time in
    // clock ticks.
    for (int i = 3; fields >> f && i <= 15; ++i)
        if (i == 14 || i == 15) ticks += std::stod(f);  // utime, stime
    // Divides the clock ticks by the system's ticks per second to give seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct PhaseResult {
    double rps = 0, p50 = 0, p99 = 0;
    // CPU seconds divided by wall seconds: 1.5 means one and a half cores were busy on average.
    double server_cpu = 0, client_cpu = 0;  // cores busy on average
    long requests = 0, errors = 0;
};

// "" when the answer is the expected one, else what went wrong (for the report).
std::string check(const httplib::Result &r, int status, size_t min_body) {
    if (!r) return "no answer: " + httplib::to_string(r.error());
    if (r->status != status || r->body.size() < min_body)
        return "status " + std::to_string(r->status) + ": " + r->body.substr(0, 200);
    return {};
}

// Runs `request(client, thread, i)` on N keep-alive connections for the
// duration; the request answers check()'s verdict.
template <class Request>
PhaseResult run_phase(const Server &srv, const Options &o, Request request, std::vector<long> &rss_samples) {
    // Each thread has its own client and its own latency vector, so recording latencies needs no
    // lock. Only error reports share a mutex.
    std::atomic<bool> stop{false};
    std::vector<std::vector<double>> lat(o.connections);
    std::atomic<long> errors{0};
    std::mutex report_mu;
    std::vector<std::thread> threads;
    auto start = Clock::now();
    // CPU counters are read before the threads start, and the phase reports only the difference.
    const double server_cpu0 = cpu_seconds(std::to_string(srv.pid)), client_cpu0 = cpu_seconds("self");
    for (int t = 0; t < o.connections; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client cli("127.0.0.1", srv.port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            cli.set_read_timeout(30);
            for (long i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                auto t0 = Clock::now();
                std::string problem = request(cli, t, i);
                lat[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                // Every failure is counted, but errors++ < 5 prints only the first five.
                if (!problem.empty() && errors++ < 5) {
                    std::lock_guard lock(report_mu);
                    std::fprintf(stderr, "request failed (connection %d, request %ld): %s\n", t, i, problem.c_str());
                }
            }
        });
    }
    // The main thread samples server RSS every 250 ms, about 40 samples in a 10-second phase.
    // Samples are appended to the caller's vector, so one vector spans several phases.
    while (Clock::now() - start < std::chrono::duration<double>(o.duration)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        rss_samples.push_back(srv.rss_kib());
    }
    // Threads finish the request in flight before seeing stop, so secs includes that drain time.
    stop = true;
    for (auto &th : threads) th.join();
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto &v : lat) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    PhaseResult r;
    r.requests = static_cast<long>(all.size());
    r.errors = errors;
    // Failed requests count toward the rate as well as toward errors.
    r.rps = all.size() / secs;
    r.server_cpu = (cpu_seconds(std::to_string(srv.pid)) - server_cpu0) / secs;
    r.client_cpu = (cpu_seconds("self") - client_cpu0) / secs;
    if (!all.empty()) {
        r.p50 = all[all.size() / 2];
        // The p99 index is min(n − 1, n·99/100): n = 1000 gives index 990, and n = 50 gives index
        // 49.
        r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return r;
}

// Holds `n` connections that never finish their request head: each sends a
// header line a second; one closed by the server is opened again at once.
class SlowClients {
public:
    // All slots start at -1, so the thread's first pass opens every connection. Only this thread
    // touches m_fds until the destructor joins it.
    SlowClients(int port, int n) : m_port(port), m_fds(n, -1) {
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (int &fd : m_fds) {
                    // A short or failed send means the server closed the connection. MSG_NOSIGNAL
                    // turns a write to a closed socket into an error return instead of a signal.
                    if (fd >= 0 && send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) != 11) {
                        close(fd);
                        fd = -1;
                        ++m_reopened;
                    }
                    // Also retries slots whose earlier open failed.
                    if (fd < 0) fd = open_one();
                }
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
    }
    ~SlowClients() {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds)
            if (fd >= 0) close(fd);
    }
    long reopened() const { return m_reopened; }

private:
    int open_one() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(m_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        // Only the request line is sent, never the blank line that ends a head, so the request
        // stays incomplete.
        const char head[] = "GET /korviwallet/api/me HTTP/1.1\r\n";
        if (send(fd, head, sizeof head - 1, MSG_NOSIGNAL) < 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    int m_port;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_reopened{0};
    std::thread m_thread;
};

std::string login(const Server &srv) {
    httplib::Client cli("127.0.0.1", srv.port);
    auto r = cli.Post("/korviwallet/api/login", R"({"email":"bench@example.com","password":"bench-pass"})",
                      "application/json");
    if (!r || r->status != 200) throw std::runtime_error("login failed");
    // The token is the "token" field of the JSON body and is used as a Bearer credential from here
    // on.
    return json::parse(r->body)["token"];
}

// Uploads every row in one migrate request, so the read and write timeouts are long.
void seed(const Server &srv, const std::string &token, int rows) {
    std::string doc = R"({"wallets":[{"name":"Cash","sort_order":0},{"name":"KPay","sort_order":1}],"transactions":[)";
    // The fixed seed gives the same account on every run. Days run from 1 to 28, months from 1 to
    // 12, and the two-digit year from 15 to 24.
    std::mt19937 rng(7);
    for (int i = 0; i < rows; ++i) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      R"(%s{"date":"%02d/%02d/20%02d","type":"%s","category":"Food","amount":%d,"wallet":"%s","currency":"Ks"})",
                      i ? "," : "", 1 + static_cast<int>(rng() % 28), 1 + static_cast<int>(rng() % 12),
                      15 + static_cast<int>(rng() % 10), i % 5 ? "Expense" : "Income", 100 + static_cast<int>(rng() % 90000),
                      i % 3 ? "Cash" : "KPay");
        doc += buf;
    }
    doc += "]}";
    httplib::Client cli("127.0.0.1", srv.port);
    cli.set_read_timeout(300);
    cli.set_write_timeout(300);
    auto r = cli.Post("/korviwallet/api/migrate", {{"Authorization", "Bearer " + token}}, doc, "application/json");
    if (!r || r->status != 200) throw std::runtime_error("seeding failed: " + (r ? r->body : std::string("no answer")));
}

void pg_exec(const std::string &uri, const std::string &sql) {
    // Each call opens and closes its own connection. The SET comes first to keep notices out of
    // the output.
    PGconn *c = PQconnectdb(uri.c_str());
    PQclear(PQexec(c, "SET client_min_messages = warning"));
    // A statement of its own: VACUUM refuses to run inside the implicit
    // transaction of a multi-statement PQexec.
    PGresult *r = PQexec(c, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(c);
    // Any result other than PGRES_COMMAND_OK throws with the SQL text.
    if (!ok) throw std::runtime_error("PostgreSQL: " + sql);
}

void bench_store(const std::string &store, const std::string &url, const Options &o) {
    // The user is added through the server binary with the database URL before the server starts.
    // login then needs that account.
    add_user(url);
    Server srv(url);
    std::string token = login(srv);
    auto seed_start = Clock::now();
    seed(srv, token, o.rows);
    std::printf("[%s] seeded %d transactions in %.1f s (one upload)\n", store.c_str(), o.rows,
                std::chrono::duration<double>(Clock::now() - seed_start).count());
    // Autovacuum would get there on its own a little later; the figures are
    // for an account at rest, where pages are read from the index alone.
    if (store == "postgres") pg_exec(url, "VACUUM ANALYZE transactions");
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    // One page is 500 rows: 100,000 rows give 200 pages, and fewer than 500 rows still give one
    // page.
    const int pages = std::max(1, o.rows / 500);

    std::vector<long> rss;
    long rss_before = srv.rss_kib();
    PhaseResult get = run_phase(srv, o, [&](httplib::Client &cli, int t, long i) {
        // Threads start seven pages apart, and each moves one page per request. For example,
        // thread 3 on request 10 reads page (21 + 10) % 200 = 31, offset 15,500.
        long offset = ((t * 7 + i) % pages) * 500;
        auto r = cli.Get("/korviwallet/api/transactions?limit=500&offset=" + std::to_string(offset), auth);
        return check(r, 200, 1000);
    }, rss);
    // Records how many RSS samples belong to the first phase, for the steady point below.
    size_t get_samples = rss.size();
    PhaseResult first = run_phase(srv, o, [&](httplib::Client &cli, int, long) {
        auto r = cli.Get("/korviwallet/api/transactions?limit=500&offset=0", auth);
        return check(r, 200, 1000);
    }, rss);
    PhaseResult post = run_phase(srv, o, [&](httplib::Client &cli, int t, long i) {
        std::string body = R"({"date":"15/06/2024","type":"Expense","category":"Bench","amount":)" +
                           std::to_string(1 + (t * 1000 + i) % 5000) +
                           R"(,"wallet":"Cash","currency":"Ks","note":"load"})";
        auto r = cli.Post("/korviwallet/api/transactions", auth, body, "application/json");
        // A created transaction must answer 201 with a body of at least two bytes.
        return check(r, 201, 2);
    }, rss);
    PhaseResult held;
    long reopened = 0;
    {
        SlowClients slow(srv.port, o.slow);
        // The two seconds let the slow clients connect before timing starts.
        std::this_thread::sleep_for(std::chrono::seconds(2));  // all of them connected
        held = run_phase(srv, o, [&](httplib::Client &cli, int t, long i) {
            long offset = ((t * 7 + i) % pages) * 500;
            auto r = cli.Get("/korviwallet/api/transactions?limit=500&offset=" + std::to_string(offset), auth);
            return check(r, 200, 1000);
        }, rss);
        // Read before the block ends, since the destructor closes every slow connection.
        reopened = slow.reopened();
    }
    long rss_peak = *std::max_element(rss.begin(), rss.end());
    // Flatness: the last sample against the one a quarter into the run (after warm-up).
    long rss_steady = rss[std::min(rss.size() - 1, get_samples / 4)];
    long rss_end = rss.back();

    auto line = [&](const char *what, const PhaseResult &r) {
        std::printf("[%s] %-24s %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms  requests %ld  errors %ld  "
                    "CPU server %.2f client %.2f\n",
                    store.c_str(), what, r.rps, r.p50, r.p99, r.requests, r.errors, r.server_cpu, r.client_cpu);
    };
    line("GET pages, all offsets", get);
    line("GET first page", first);
    line("POST transaction", post);
    line(("GET pages, " + std::to_string(o.slow) + " slow").c_str(), held);
    std::printf("[%s] slow connections closed by the head deadline and opened again: %ld\n", store.c_str(), reopened);
    std::printf("[%s] server RSS: before %ld KiB, steady %ld KiB, peak %ld KiB, end %ld KiB\n", store.c_str(),
                rss_before, rss_steady, rss_peak, rss_end);

    std::string p = "cloud_" + store + "_";
    // An error entry has ratio 0 and so always fails. It applies to both stores.
    if (get.errors || first.errors || post.errors || held.errors) g_targets.push_back({p + "errors", 0, 0, "count"});
    // The targets are set for the embedded store; PostgreSQL shares the two
    // cores with its own server processes here, so its figures are reported only.
    if (store != "sqlite") return;
    // Rates are measured per 1,000 req/s: 1,500 req/s gives 1.5 and passes.
    g_targets.push_back({p + "get_pages_per_s", get.rps / 1000.0, 1000, "req/s"});
    // Latency is target over measured: a p99 of 25 ms gives 2.0. A p99 of 0 gives 0 and fails.
    g_targets.push_back({p + "get_p99_ms", get.p99 > 0 ? 50.0 / get.p99 : 0, 50, "ms"});
    g_targets.push_back({p + "get_first_page_per_s", first.rps / 1000.0, 1000, "req/s"});
    g_targets.push_back({p + "get_first_page_p99_ms", first.p99 > 0 ? 50.0 / first.p99 : 0, 50, "ms"});
    g_targets.push_back({p + "post_per_s", post.rps / 1000.0, 1000, "req/s"});
    g_targets.push_back({p + "post_p99_ms", post.p99 > 0 ? 50.0 / post.p99 : 0, 50, "ms"});
    g_targets.push_back({p + "get_slow_held_p99_ms", held.p99 > 0 ? 50.0 / held.p99 : 0, 50, "ms"});
    // Passes while the end RSS is at most 1.25 times the steady one. Steady 40,000 KiB and end
    // 48,000 KiB give 1.04.
    g_targets.push_back({p + "rss_growth", rss_end > 0 ? 1.25 * rss_steady / rss_end : 0, 1.25, "x"});
}

// A mixed load on PostgreSQL: `accounts` accounts of 1,000 transactions
// each (made with SQL, signed in with sessions written the way the service
// keeps them), four page reads to one write, each on an account picked at random.
void bench_mixed(const std::string &url, const Options &o) {
    // Unix seconds as text, written into each session's created_at and last_used.
    const std::string now = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    auto seed_start = Clock::now();
    // Every mixed account reuses the bench user's password hash, so bench_store must have created
    // that user first.
    pg_exec(url, "INSERT INTO users (email, password_hash, must_change_password, created_at) "
                 "SELECT 'mixed' || g || '@example.com', (SELECT password_hash FROM users WHERE email = "
                 "'bench@example.com'), 0, '2024-01-01 00:00:00' FROM generate_series(1, " +
                     std::to_string(o.accounts) + ") g");
    // Each mixed account gets 1,000 rows, with dates spread over 3,650 days by (k·7 + id) % 3650.
    pg_exec(url, "INSERT INTO transactions (user_id, date, type, category, wallet, amount, note, currency, created_at) "
                 "SELECT u.id, to_char(DATE '2015-01-01' + (k * 7 + u.id::int) % 3650, 'YYYY-MM-DD'), "
                 "CASE WHEN k % 5 = 0 THEN 'Income' ELSE 'Expense' END, 'Food', 'Cash', 100 + k, NULL, 'Ks', "
                 "'2024-01-01 00:00:00' FROM users u CROSS JOIN generate_series(1, 1000) k WHERE u.email LIKE 'mixed%'");
    std::vector<std::string> tokens;
    std::string values;
    for (int i = 1; i <= o.accounts; ++i) {
        unsigned char raw[32], hash[32];
        randombytes_buf(raw, sizeof raw);
        char hex[65], hash_hex[65];
        sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
        // The client gets the 64-character hex of 32 random bytes. The table stores the hex of the
        // generic hash of that hex text.
        crypto_generichash(hash, sizeof hash, reinterpret_cast<unsigned char *>(hex), 64, nullptr, 0);
        sodium_bin2hex(hash_hex, sizeof hash_hex, hash, sizeof hash);
        tokens.emplace_back(hex);
        values += (i > 1 ? ",('" : "('") + std::string(hash_hex) + "','mixed" + std::to_string(i) + "@example.com')";
    }
    // Joining on email maps each hash to its account's id.
    pg_exec(url, "INSERT INTO sessions (token_hash, user_id, created_at, last_used) SELECT v.h, u.id, " + now + ", " +
                     now + " FROM (VALUES " + values + ") v(h, e) JOIN users u ON u.email = v.e");
    pg_exec(url, "VACUUM ANALYZE transactions");
    std::printf("[postgres] seeded %d accounts of 1,000 transactions in %.1f s\n", o.accounts,
                std::chrono::duration<double>(Clock::now() - seed_start).count());

    Server srv(url);
    std::vector<httplib::Headers> auth;
    for (auto &t : tokens) auth.push_back({{"Authorization", "Bearer " + t}});
    std::vector<long> rss;
    const long rss_before = srv.rss_kib();
    std::atomic<long> writes{0};
    PhaseResult mixed = run_phase(srv, o, [&](httplib::Client &cli, int t, long i) {
        // Spreads the requests over the accounts by thread and request number, modulo the account
        // count.
        std::uint64_t pick = (static_cast<std::uint64_t>(t) * 1000003u + static_cast<std::uint64_t>(i) * 7919u) %
                             static_cast<std::uint64_t>(o.accounts);
        // Every fifth request of a connection, those with i % 5 == 4, is a write.
        if (i % 5 == 4) {
            ++writes;
            auto r = cli.Post("/korviwallet/api/transactions", auth[pick],
                              R"({"date":"15/06/2024","type":"Expense","category":"Bench","amount":5,"wallet":"Cash"})",
                              "application/json");
            return check(r, 201, 2);
        }
        // Reads alternate between offsets 0 and 500, both full pages of a 1,000-row account.
        auto r = cli.Get("/korviwallet/api/transactions?limit=500&offset=" + std::to_string((i % 2) * 500), auth[pick]);
        return check(r, 200, 1000);
    }, rss);
    std::printf("[postgres] %-24s %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms  requests %ld (writes %ld)  errors %ld  "
                "CPU server %.2f client %.2f\n",
                "mixed, accounts spread", mixed.rps, mixed.p50, mixed.p99, mixed.requests, writes.load(), mixed.errors,
                mixed.server_cpu, mixed.client_cpu);
    std::printf("[postgres] server RSS in the mixed run: before %ld KiB, peak %ld KiB, end %ld KiB\n", rss_before,
                *std::max_element(rss.begin(), rss.end()), rss.back());
    if (mixed.errors) g_targets.push_back({"cloud_postgres_mixed_errors", 0, 0, "count"});
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument as this flag's value, exiting with status 2 when none is
        // left.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value for %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--duration") o.duration = std::stod(value());
        else if (a == "--connections") o.connections = std::stoi(value());
        else if (a == "--rows") o.rows = std::stoi(value());
        else if (a == "--slow") o.slow = std::stoi(value());
        else if (a == "--accounts") o.accounts = std::stoi(value());
        else if (a == "--store") o.store = value();
        else if (a == "--server") o.server_bin = value();
        else if (a == "--server-arg") o.server_args.push_back(value());
        else if (a == "--server-log") o.server_log = value();
        else if (a == "--benchmark_format=json") o.json_out = true;
        else if (a.rfind("--benchmark", 0) == 0) continue;  // other Google Benchmark flags of bench/run-all
        else {
            std::fprintf(stderr, "usage: %s [--duration S] [--connections N] [--rows N] [--store sqlite|postgres|all]\n"
                         "       [--server PATH] [--server-arg --NAME=VALUE]... [--server-log FILE]\n",
                         argv[0]);
            return 2;
        }
    }
    g_opts = o;
    // Writes to sockets the server has closed then return errors instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    if (sodium_init() < 0) return 1;
    // Progress goes to stderr when the JSON report owns stdout.
    int json_fd = -1;
    // json_fd keeps the original stdout, and stdout now goes to stderr. Every printf, including
    // the PASS and FAIL lines, goes to stderr, and only the JSON is written to json_fd.
    if (o.json_out) {
        std::fflush(stdout);
        json_fd = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    try {
        // The folder is per process, named by the pid, and is removed only on the success path.
        auto tmp = std::filesystem::temp_directory_path() / ("korvi-cloud-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(tmp);
        if (o.store == "sqlite" || o.store == "all") bench_store("sqlite", "sqlite:" + (tmp / "cloud.db").string(), o);
        const char *pg = std::getenv("KORVI_TEST_PG_URI");
        if ((o.store == "postgres" || o.store == "all") && pg) {
            // Each run works in its own schema. The URI sets search_path through options, where
            // %3D encodes '='.
            std::string schema = "korvi_bench_" + std::to_string(getpid());
            pg_exec(pg, "CREATE SCHEMA " + schema);
            std::string uri = pg;
            uri += (uri.find('?') == std::string::npos ? "?" : "&") + std::string("options=-csearch_path%3D") + schema;
            try {
                bench_store("postgres", uri, o);
                if (o.accounts > 0) bench_mixed(uri, o);
            } catch (...) {
                // The schema is dropped on failure as well as after success.
                pg_exec(pg, "DROP SCHEMA " + schema + " CASCADE");
                throw;
            }
            pg_exec(pg, "DROP SCHEMA " + schema + " CASCADE");
        } else if (o.store == "postgres") {
            std::fprintf(stderr, "KORVI_TEST_PG_URI is not set\n");
        }
        std::filesystem::remove_all(tmp);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "korvi_cloud_load: %s\n", e.what());
        return 1;
    }
    bool all_pass = true;
    json report = {{"benchmarks", json::array()}};
    for (auto &t : g_targets) {
        // Ratio alone decides the verdict. The process exits 1 if any target fails.
        bool pass = t.ratio >= 1.0;
        all_pass = all_pass && pass;
        std::printf("%s ratio=%.3f target=%g %s\n", t.name.c_str(), t.ratio,
                     t.target_value, pass ? "PASS" : "FAIL");
        report["benchmarks"].push_back({{"name", t.name}, {"run_type", "iteration"}, {"ratio", t.ratio},
                                        {"target", t.target_value}});
    }
    std::fflush(stdout);
    if (json_fd >= 0) {
        std::string text = report.dump(2) + "\n";
        if (write(json_fd, text.data(), text.size()) < 0) return 1;
        close(json_fd);
    }
    return all_pass ? 0 : 1;
}
