/*
 * Starts the korvi-cloud binary as child processes and talks to them over HTTP on loopback.
 * TestDatabase gives each test its own temporary folder plus either a SQLite file URL or a fresh
 * PostgreSQL schema. ServerProcess runs `serve` against that URL, reads its port from the first
 * stdout line, and sends requests through call, whose results come back as Reply. CloudTest::SetUp
 * runs these in order: database, one user added through run_cli, server, then a login token. Each
 * child is stopped with SIGTERM and reaped when its owner is destroyed.
 */
#include "cloud_fixture.h"

#include <fcntl.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// Handed to posix_spawn so each child inherits the test's environment.
extern char **environ;

namespace korvi::cloud::testing {

namespace {

// The hex pid plus two random numbers keeps folder and schema names distinct across concurrent
// test processes; the result holds only hex digits and an underscore, so the schema name stays a
// plain SQL identifier.
std::string random_suffix() {
    std::random_device rd;
    std::ostringstream s;
    s << std::hex << getpid() << "_" << rd() << rd();
    return s.str();
}

// Opens a fresh connection for each call. Lowering client_min_messages keeps notices, such as
// those from DROP ... CASCADE, out of the output. Any failure is thrown with the server's message.
void pg_exec(const std::string &uri, const std::string &sql) {
    PGconn *c = PQconnectdb(uri.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("PostgreSQL: " + msg);
    }
    PGresult *r = PQexec(c, ("SET client_min_messages = warning; " + sql).c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("PostgreSQL: " + msg);
}

// Spawns the service binary with its stdin/stdout connected to pipes when asked.
pid_t spawn(const std::vector<std::string> &args, int stdin_fd, int stdout_fd, int stderr_fd) {
    // The argv pointers point into full, so full must outlive posix_spawn. A negative fd leaves
    // that stream inherited from the test process.
    std::vector<std::string> full{KORVI_CLOUD_BIN};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stdin_fd, 0);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stdout_fd, 1);
    if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stderr_fd, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, full[0].c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start korvi-cloud");
    return pid;
}

}  // namespace

std::string store_name(const ::testing::TestParamInfo<Store> &info) {
    return info.param == Store::sqlite ? "SQLite" : "PostgreSQL";
}

std::string api(const std::string &path) { return "/korviwallet/api" + path; }

std::vector<ojson> all_transactions(const ServerProcess &s, const std::string &token) {
    std::vector<ojson> rows;
    // Fetches pages of 500 until a short one arrives. For example, 1234 rows take three requests
    // (500, 500, 234), and exactly 1000 rows also take three, the last returning none.
    for (int offset = 0;; offset += 500) {
        Reply page = s.get(api("/transactions?limit=500&offset=" + std::to_string(offset)), token);
        EXPECT_EQ(page.status, 200) << page.raw;
        if (page.status != 200) break;
        for (auto &r : page.body) rows.push_back(r);
        if (page.body.size() < 500) break;
    }
    return rows;
}

TestDatabase::TestDatabase(Store s) : store_(s) {
    // The folder is made for both stores: SQLite keeps its database file in it, PostgreSQL only
    // the server logs.
    auto base = std::filesystem::temp_directory_path() / ("korvi-cloud-test-" + random_suffix());
    std::filesystem::create_directories(base);
    dir_ = base;
    if (s == Store::sqlite) {
        url_ = "sqlite:" + (dir_ / "cloud.db").string();
        return;
    }
    admin_uri_ = std::getenv("KORVI_TEST_PG_URI");
    schema_ = "korvi_test_" + random_suffix();
    pg_exec(admin_uri_, "CREATE SCHEMA " + schema_);
    // The schema reaches the service through the URL. The libpq options parameter sets
    // search_path, %3D encodes '=', and '&' is used when the admin URI already has a query.
    url_ = admin_uri_ + (admin_uri_.find('?') == std::string::npos ? "?" : "&") +
           "options=-csearch_path%3D" + schema_;
}

TestDatabase::~TestDatabase() {
    // schema_ is set only for PostgreSQL, so SQLite skips the drop. Errors are swallowed because a
    // destructor must not throw.
    if (!schema_.empty()) {
        try {
            pg_exec(admin_uri_, "DROP SCHEMA " + schema_ + " CASCADE");
        } catch (const std::exception &) {
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string Reply::detail_text() const {
    // Also empty when the body was not JSON, since call stores a discarded value there.
    if (!body.is_object() || !body.contains("detail") || !body["detail"].is_string()) return {};
    return body["detail"].get<std::string>();
}

std::vector<std::string> Reply::keys() const {
    std::vector<std::string> out;
    if (body.is_object())
        for (auto &[k, v] : body.items()) out.push_back(k);
    return out;
}

ServerProcess::ServerProcess(const TestDatabase &db, std::vector<std::string> extra_args, const std::string &fixed_now) {
    // The counter numbers log files across the whole test process, so a server restarted within
    // one test does not truncate the earlier server's log.
    static std::atomic<int> counter{0};
    log_path_ = db.dir() / ("server-" + std::to_string(counter++) + ".log");
    std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0", "--db", db.url(), "--threads", "16",
                                  "--db-connections", "4"};
    if (!fixed_now.empty()) args.insert(args.end(), {"--fixed-time", fixed_now});
    args.insert(args.end(), extra_args.begin(), extra_args.end());

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    int log_fd = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_ = spawn(args, -1, out[1], log_fd);
    // The parent closes its copy of the write end so a child exit shows up as end of file. It
    // closes the log descriptor once the child holds its own copy.
    close(out[1]);
    close(log_fd);

    // The first line says where it listens.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char ch = 0;
    // Reads one byte at a time up to the first newline, so nothing past that line is consumed.
    // Stops early on end of file or after 20 seconds.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        if (read(out[0], &ch, 1) != 1 || ch == '\n') break;
        line.push_back(ch);
    }
    close(out[0]);
    auto colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos)
        throw std::runtime_error("korvi-cloud did not start: " + log());
    port_ = std::stoi(line.substr(colon + 1));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string ServerProcess::log() const {
    std::ifstream in(log_path_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Rereads the whole file every 10 ms until each line is found.
std::string ServerProcess::log_with(const std::vector<std::string> &lines) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::string text = log();
        bool all = std::all_of(lines.begin(), lines.end(),
                               [&](const std::string &l) { return text.find(l) != std::string::npos; });
        if (all || std::chrono::steady_clock::now() > deadline) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Reply ServerProcess::call(const std::string &method, const std::string &path, const std::string &body,
                          const std::string &token, const std::string &content_type) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(30);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto send = [&]() -> httplib::Result {
        if (method == "GET") return cli.Get(path, headers);
        if (method == "POST") return cli.Post(path, headers, body, content_type);
        if (method == "PUT") return cli.Put(path, headers, body, content_type);
        return cli.Delete(path, headers);
    };
    httplib::Result r = send();
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.raw = r->body;
    // Parsing without exceptions leaves a discarded value for a non-JSON body, while raw keeps the
    // text as received.
    out.body = ojson::parse(r->body, nullptr, false);
    return out;
}

std::string ServerProcess::login(const std::string &email, const std::string &password) const {
    Reply r = post(api("/login"), {{"email", email}, {"password", password}});
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.status == 200 ? r.body["token"].get<std::string>() : std::string();
}

int run_cli(const std::vector<std::string> &args, const std::string &input, std::string *output) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    // stdout and stderr share one pipe, so output holds both, interleaved.
    pid_t pid = spawn(args, in[0], out[1], out[1]);
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    // Closing the write end gives the child end of file after the input, for example right after
    // the password line that add_user sends.
    close(in[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void add_user(const TestDatabase &db, const std::string &email, const std::string &password, bool must_change) {
    std::vector<std::string> args{"user", "add", email, "--db", db.url()};
    if (must_change) args.push_back("--must-change-password");
    std::string out;
    // The password goes on stdin followed by a newline. ASSERT only returns from this helper, so
    // the calling test keeps running after a failure.
    ASSERT_EQ(run_cli(args, password + "\n", &out), 0) << out;
}

void CloudTest::SetUp() {
    // Skips before anything is created, so a run without a PostgreSQL URI leaves no folder or
    // schema behind.
    if (GetParam() == Store::postgres && !std::getenv("KORVI_TEST_PG_URI"))
        GTEST_SKIP() << "KORVI_TEST_PG_URI is not set";
    db = std::make_unique<TestDatabase>(GetParam());
    add_user(*db, "alice@example.com", "alice-pass");
    start_server();
    token = server->login("alice@example.com", "alice-pass");
}

void CloudTest::start_server(std::vector<std::string> extra_args) {
    // Resetting first stops the old process before the new one starts, unlike assigning a new
    // ServerProcess directly.
    server.reset();
    server = std::make_unique<ServerProcess>(*db, std::move(extra_args));
}

}  // namespace korvi::cloud::testing
