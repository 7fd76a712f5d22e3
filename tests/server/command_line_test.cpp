// The service's command line as the package uses it: --version and --help,
// the config file of serve and the user commands, and the man page beside
// what --help lists.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <set>

#include "cloud_fixture.h"

// Handed to posix_spawn and posix_spawnp so children inherit the test's environment.
extern char **environ;

namespace korvi::cloud::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status; -1 when it had to be killed
    std::string out, err;
};

// Runs PROGRAM ARGS... with `input` on standard input and collects both
// outputs. A program still running after 20 seconds is killed, so a command
// that wrongly starts serving fails the test instead of hanging it.
Outcome run(std::vector<std::string> argv, const std::string &input = "") {
    // Three pipes: the child reads in[0] and writes out[1] and err[1], while the parent keeps the
    // other ends.
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // The child closes the parent's ends; a child still holding in[1] would never see end of file
    // on its own stdin.
    for (int fd : {in[1], out[0], err[0]}) posix_spawn_file_actions_addclose(&fa, fd);
    std::vector<char *> args;
    for (auto &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH, so a bare program name such as groff works.
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Closing the child's ends here lets the reads below reach end of file once the child exits.
    for (int fd : {in[0], out[1], err[1]}) close(fd);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);

    Outcome o;
    // Both outputs are drained together through poll, so a child that fills one pipe never stalls
    // while the other is being read.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&o.out, &o.err};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool killed = false;
    for (int open_fds = 2; open_fds > 0;) {
        // Checked on every pass, including passes where poll timed out, so a silent child is still
        // killed; its closing pipes then end the loop.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, because a closed pipe with nothing left may report only that.
            // The read then returns 0 and the descriptor is retired.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll ignores an entry with a negative fd, so the closed descriptor is not
                // reported again.
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A killed child reports -1 even if its status reads as a normal exit.
    o.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

Outcome cloud(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.begin(), KORVI_CLOUD_BIN);
    return run(std::move(args), input);
}

// A temporary folder of one test.
class Folder {
public:
    Folder() : m_db(Store::sqlite) {}
    const fs::path &path() const { return m_db.dir(); }
    std::string write(const std::string &name, const std::string &text) const {
        // Binary mode writes the text byte for byte, so a carriage return before a newline reaches
        // the file unchanged.
        std::ofstream(path() / name, std::ios::binary) << text;
        return (path() / name).string();
    }
    std::set<std::string> names() const {
        // Lists only the top level of the folder, as names without paths. The tests compare this
        // list to prove that nothing else was created.
        std::set<std::string> out;
        for (auto &e : fs::directory_iterator(path())) out.insert(e.path().filename().string());
        return out;
    }

private:
    TestDatabase m_db;  // only for its folder, removed at the end
};

// `korvi-cloud serve ARGS...` running until the end of the test.
class Serving {
public:
    // Unlike ServerProcess, it passes only the given arguments, so listen and db can come from a
    // config file. Only stdout is piped; stderr stays the test's.
    explicit Serving(std::vector<std::string> args) {
        args.insert(args.begin(), {KORVI_CLOUD_BIN, "serve"});
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        int rc = posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start korvi-cloud");
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Reads the first stdout line byte by byte, giving up after 20 seconds or at end of file.
        for (char ch = 0; std::chrono::steady_clock::now() < deadline;) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            if (read(out[0], &ch, 1) != 1 || ch == '\n') break;
            line.push_back(ch);
        }
        close(out[0]);
        // Without a "listening on" line holding a colon, the port stays 0, which the tests check
        // instead of catching a throw.
        if (auto colon = line.rfind(':'); line.find("listening on") != std::string::npos && colon != std::string::npos)
            m_port = std::stoi(line.substr(colon + 1));
    }
    ~Serving() {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    int port() const { return m_port; }  // 0: it did not start

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

int login_status(int port, const std::string &email, const std::string &password) {
    httplib::Client cli("127.0.0.1", port);
    ojson body = {{"email", email}, {"password", password}};
    auto r = cli.Post(api("/login"), body.dump(), "application/json");
    return r ? r->status : 0;
}

// Each case puts --version or --help last, after arguments that would otherwise start serving, add
// a user or take a value. Every run must exit 0, write nothing to stderr and leave the folder as
// it was.
TEST(CommandLineTest, VersionAndHelpAnswerWithoutStartingAnything) {
    Folder dir;
    const std::string db = "sqlite:" + (dir.path() / "cloud.db").string();
    const std::string conf = dir.write("korvi-cloud.conf", "listen = 127.0.0.1:0\ndb = " + db + "\n");
    const std::string version = std::string("korvi-cloud ") + KORVI_CLOUD_VERSION + "\n";
    const std::string usage_start = "korvi-cloud: the KorviWallet cloud service";
    struct Case {
        std::vector<std::string> args;
        bool version;
    } cases[] = {
        {{"--version"}, true},
        {{"--help"}, false},
        {{"serve", "--listen", "127.0.0.1:0", "--db", db, "--version"}, true},
        {{"serve", "--config", conf, "--help"}, false},
        {{"user", "add", "a@example.com", "--config", conf, "--version"}, true},
        {{"user", "list", "--db", "--help"}, false},  // even where a value is due
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back() + " after " + c.args.front());
        // With a password on stdin, a user add that ran anyway would find its input and create the
        // database, which the folder check would then reveal.
        Outcome o = cloud(c.args, "password\n");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        if (c.version)
            EXPECT_EQ(o.out, version);
        else
            EXPECT_EQ(o.out.rfind(usage_start, 0), 0u) << o.out;
        EXPECT_EQ(dir.names(), std::set<std::string>{"korvi-cloud.conf"});
    }
}

TEST(CommandLineTest, ServeAndUserCommandsTakeTheirSettingsFromTheConfigFile) {
    Folder dir;
    // The file mixes comments, a blank line, padding with spaces and tabs, a CRLF ending and a
    // commented-out threads line. Had that line been read, threads would be given twice and the
    // file refused.
    const std::string conf = dir.write("korvi-cloud.conf", "# the test service\n"
                                                           "\n"
                                                           "  listen   =  127.0.0.1:0  \n"
                                                           "\tdb=sqlite:" + (dir.path() / "cloud.db").string() +
                                                               "\r\n"
                                                           "   # threads = 99\n"
                                                           "threads = 2\n"
                                                           "db-connections = 2\n");
    Outcome added = cloud({"user", "add", "alice@example.com", "--config", conf}, "alice-pass\n");
    ASSERT_EQ(added.status, 0) << added.err;
    // The user command alone creates cloud.db. The exact name shows the carriage return was
    // stripped from the db path.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"cloud.db", "korvi-cloud.conf"}));

    // Listen and db come only from the file here.
    Serving s({"--config", conf, "--fixed-time", FIXED_NOW});
    ASSERT_NE(s.port(), 0);
    EXPECT_EQ(login_status(s.port(), "alice@example.com", "alice-pass"), 200);
    Outcome listed = cloud({"user", "list", "--config", conf});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The list output starts with the email followed by a tab.
    EXPECT_EQ(listed.out.rfind("alice@example.com\t", 0), 0u) << listed.out;
}

TEST(CommandLineTest, CommandLineWinsOverTheConfigFile) {
    Folder dir;
    TestDatabase db(Store::sqlite);
    add_user(db, "alice@example.com", "alice-pass");
    // Neither value of the file could serve: a public address without TLS,
    // and a database that would be created empty.
    const std::string conf = dir.write("korvi-cloud.conf", "listen = 0.0.0.0:0\ndb = sqlite:" +
                                                               (dir.path() / "other.db").string() + "\n");
    // ServerProcess passes its own --listen and --db along with --config, so a working login means
    // the command-line values won.
    ServerProcess s(db, {"--config", conf});
    EXPECT_EQ(login_status(s.port(), "alice@example.com", "alice-pass"), 200);
    Outcome listed = cloud({"user", "list", "--config", conf, "--db", db.url()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("alice@example.com"), std::string::npos) << listed.out;
    // other.db is absent, so the file's db value was never opened or created.
    EXPECT_EQ(dir.names(), std::set<std::string>{"korvi-cloud.conf"});
}

// Each case must make both serve and user list exit with status 2 and name the file and line, so
// the error is caught before either command starts its work.
TEST(CommandLineTest, BadConfigFileStopsEveryCommandBeforeItStarts) {
    struct Case {
        const char *what, *text, *where;  // `where` follows the file name in the message
    } cases[] = {
        {"unknown key", "listen = 127.0.0.1:0\ncolour = blue\n", ":2: unknown key \"colour\""},
        {"no '='", "# a comment\n\nlisten 127.0.0.1:0\n", ":3: expected key = value"},
        {"key given twice", "listen = 127.0.0.1:0\nthreads = 2\nlisten = 127.0.0.1:0\n", ":3: listen given twice"},
        {"test switch", "listen = 127.0.0.1:0\nfixed-date = 2024-01-01\n", ":2: unknown key \"fixed-date\""},
        {"empty value", "listen =\n", ":1: no value for listen"},
        {"missing file", nullptr, ": cannot read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so the cloud.db check sees only this case's runs.
        Folder dir;
        const std::string db_line = "db = sqlite:" + (dir.path() / "cloud.db").string() + "\n";
        // The db line comes last: a reader that skipped the bad line would create the database.
        const std::string conf = c.text ? dir.write("korvi-cloud.conf", c.text + db_line)
                                        : (dir.path() / "korvi-cloud.conf").string();
        for (const auto &args : std::vector<std::vector<std::string>>{
                 {"serve", "--config", conf}, {"user", "list", "--config", conf}}) {
            Outcome o = cloud(args);
            EXPECT_EQ(o.status, 2) << args.front();
            EXPECT_NE(o.err.find(conf + c.where), std::string::npos) << args.front() << ": " << o.err;
        }
        EXPECT_EQ(dir.names().count("cloud.db"), 0u);
    }
}

TEST(CommandLineTest, RootDoesNotCreateTheDatabaseInAnotherUsersFolder) {
    // Runs only as root. The state folder is handed to another user and group, and a user add run
    // by root must exit 1 with a hint to start the service, leaving the folder empty.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    Folder dir;
    const fs::path state = dir.path() / "state";
    fs::create_directory(state);
    ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
    const std::string db = "sqlite:" + (state / "cloud.db").string();
    Outcome o = cloud({"user", "add", "a@example.com", "--db", db}, "a-password\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("start the service once"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::is_empty(state));
}

// The man page documents every option --help lists, and groff finds nothing
// to warn about in it.
TEST(CommandLineTest, ManPageCoversTheOptionsAndIsCleanRoff) {
    std::ifstream in(KORVI_CLOUD_MAN_PAGE);
    ASSERT_TRUE(in) << KORVI_CLOUD_MAN_PAGE;
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Roff writes "--db" as "\-\-db" and switches fonts with \fB ... \fP.
    // (Plain string work: GCC 12 warns falsely inside <regex> under the sanitizers.)
    auto erase_all = [&page](const std::string &from, const std::string &to) {
        // The search resumes after the inserted text, so a replacement is never rescanned; for
        // example, \-\-db becomes --db in two steps.
        for (size_t at = page.find(from); at != std::string::npos; at = page.find(from, at + to.size()))
            page.replace(at, from.size(), to);
    };
    erase_all("\\-", "-");
    for (const char *font : {"\\fB", "\\fI", "\\fR", "\\fP"}) erase_all(font, "");
    // Lowercase letters and the hyphen, the characters an option name is built from.
    auto option_char = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };

    Outcome help = cloud({"--help"});
    ASSERT_EQ(help.status, 0);
    std::set<std::string> options;
    // Collects each -- that is followed by a lowercase letter, up to the first other character;
    // for example, --db-connections=N gives --db-connections. A -- followed by anything else is
    // skipped.
    for (size_t at = help.out.find("--"); at != std::string::npos; at = help.out.find("--", at + 2)) {
        if (at + 2 >= help.out.size() || help.out[at + 2] < 'a' || help.out[at + 2] > 'z') continue;
        size_t end = at + 2;
        while (end < help.out.size() && option_char(help.out[end])) ++end;
        options.insert(help.out.substr(at, end - at));
    }
    // Guards against a scan that found nothing, which would let the loop below pass vacuously.
    EXPECT_TRUE(options.count("--config") && options.count("--version")) << help.out;
    for (const auto &o : options) {
        bool whole_word = false;
        // An option counts only where the character after it is not part of a name, so finding
        // --db only inside --db-connections does not cover --db.
        for (size_t at = page.find(o); at != std::string::npos && !whole_word; at = page.find(o, at + 1))
            whole_word = at + o.size() == page.size() || !option_char(page[at + o.size()]);
        EXPECT_TRUE(whole_word) << o << " is not in the man page";
    }

    // Runs groff with the man macros, all warnings on (-ww) and output suppressed (-z), so any
    // warning lands in stderr and fails the empty-output check.
    Outcome groff = run({"groff", "-man", "-ww", "-z", KORVI_CLOUD_MAN_PAGE});
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.out + groff.err, "");
}

}  // namespace
}  // namespace korvi::cloud::testing
