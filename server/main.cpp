// korvi-cloud: the cloud service and download server of KorviWallet.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/app.h"
#include "server/crypto.h"
#include "server/database.h"
#include "server/serve_config.h"
#include "server/service_clock.h"
#include "server/users.h"

namespace {

using namespace korvi::cloud;

constexpr const char *USAGE = R"(korvi-cloud: the KorviWallet cloud service and download server

Usage:
  korvi-cloud serve --listen HOST:PORT --db URL [options]
  korvi-cloud serve --config FILE [options]
  korvi-cloud user add EMAIL [--must-change-password] --db URL   (password read from standard input)
  korvi-cloud user remove EMAIL --db URL
  korvi-cloud user list --db URL
  korvi-cloud --help
  korvi-cloud --version

URL is sqlite:PATH (embedded, created when missing) or a PostgreSQL URI
(postgresql://user:password@host:port/database).

Options of serve and user:
  --config FILE         read options from FILE: "key = value" lines, keys are the
                        option names of serve without "--" (the user commands take
                        only db from it); options on the command line win
  --db URL              the database

Other options of serve:
  --listen HOST:PORT    address to listen on; port 0 picks a free port. Without TLS
                        only a loopback address is accepted. [::1]:PORT for IPv6.
  --tls-cert FILE       PEM certificate chain (with --tls-key: serve HTTPS)
  --tls-key FILE        PEM private key
  --manifest FILE       served as GET /dl.php?file=tools/version.json
  --package FILE        served as GET /dl.php?file=tools/KorviWallet.zip
  --threads N           I/O threads (default: the number of cores)
  --db-connections N    database connections in the pool (default 16)
  --fixed-date DATE     run the service clock fixed at DATE (YYYY-MM-DD, midnight UTC)
  --fixed-time TIME     run the service clock fixed at "YYYY-MM-DD HH:MM:SS" UTC
                        (both for tests and demonstrations only)

Other options:
  --help                print this text and exit
  --version             print the version and exit

Once listening, serve prints "korvi-cloud listening on HOST:PORT" on standard
output. It logs one line per request on standard error and stops on SIGINT or
SIGTERM.
)";

int usage_error(const std::string &msg) {
    std::fprintf(stderr, "korvi-cloud: %s\n(see korvi-cloud --help)\n", msg.c_str());
    return 2;
}

struct Args {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for flags)
    bool has(const std::string &name) const {
        for (auto &o : options)
            if (o.first == name) return true;
        return false;
    }
    std::string get(const std::string &name) const {
        for (auto &o : options)
            if (o.first == name) return o.second;
        return {};
    }
};

bool is_flag(const std::string &name) { return name == "--must-change-password"; }

// Fills in from --config FILE the options of `wanted` (names without dashes)
// that the command line left out.
bool apply_config(Args &args, const std::vector<std::string> &wanted, std::string &error) {
    if (!args.has("--config")) return true;
    int given = 0;
    for (auto &o : args.options) given += o.first == "--config";
    if (given > 1) {
        error = "--config given twice";
        return false;
    }
    ConfigFile file = read_config(args.get("--config"));
    if (!file.error.empty()) {
        error = file.error;
        return false;
    }
    for (auto &e : file.entries) {
        if (std::find(wanted.begin(), wanted.end(), e.key) == wanted.end()) continue;
        if (!args.has("--" + e.key)) args.options.emplace_back("--" + e.key, e.value);
    }
    return true;
}

// Run as root on a SQLite file that does not exist yet in a folder of another
// user (the service's state folder), the file would be created root's and the
// service could no longer write it. SQLite itself gives its journal files the
// owner of an existing database file, so only the first creation needs care.
bool sqlite_owner_ok(const std::string &url, std::string &error) {
    if (geteuid() != 0 || url.rfind("sqlite:", 0) != 0) return true;
    std::filesystem::path file = url.substr(7);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return true;
    std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return true;
    error = file.string() + " does not exist yet; start the service once so that it creates the database as its own "
                            "user, or run this command as the folder's owner";
    return false;
}

bool parse_args(int argc, char **argv, Args &out, std::string &error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            out.positional.push_back(a);
            continue;
        }
        if (auto eq = a.find('='); eq != std::string::npos) {
            out.options.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else if (is_flag(a)) {
            out.options.emplace_back(a, "");
        } else if (i + 1 < argc) {
            out.options.emplace_back(a, argv[++i]);
        } else {
            error = "missing value for " + a;
            return false;
        }
    }
    return true;
}

bool parse_listen(const std::string &text, ServeOptions &o) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return false;
    char *end = nullptr;
    long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 0 || port > 65535 || colon + 1 == text.size()) return false;
    o.host = host;
    o.port = static_cast<int>(port);
    return true;
}

bool parse_count(const std::string &text, size_t &out) {
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 4096) return false;
    out = static_cast<size_t>(v);
    return true;
}

int serve(Args args) {
    // The config file's keys, and the switches it may not hold.
    std::vector<std::string> known = {"--fixed-date", "--fixed-time", "--config"};
    for (const auto &key : config_keys()) known.push_back("--" + key);
    for (auto &o : args.options) {
        bool ok = false;
        for (auto &k : known) ok = ok || o.first == k;
        if (!ok) return usage_error("unknown option " + o.first);
    }
    std::string error;
    if (!apply_config(args, config_keys(), error)) return usage_error(error);
    ServeOptions o;
    o.threads = std::max(2u, std::thread::hardware_concurrency());
    if (!args.has("--listen") || !parse_listen(args.get("--listen"), o)) return usage_error("--listen HOST:PORT is required");
    o.db_url = args.get("--db");
    if (o.db_url.empty()) return usage_error("--db URL is required");
    o.tls_cert = args.get("--tls-cert");
    o.tls_key = args.get("--tls-key");
    o.manifest = args.get("--manifest");
    o.package = args.get("--package");
    if (args.has("--threads") && !parse_count(args.get("--threads"), o.threads)) return usage_error("bad --threads");
    if (args.has("--db-connections") && !parse_count(args.get("--db-connections"), o.db_connections))
        return usage_error("bad --db-connections");
    for (const char *opt : {"--fixed-date", "--fixed-time"})
        if (args.has(opt) && !fix_clock(args.get(opt))) return usage_error(std::string("bad ") + opt);
    return run_server(o);
}

std::string read_password() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int user_command(Args args) {
    if (args.positional.size() < 2) return usage_error("user add|remove|list");
    std::string error;
    if (!apply_config(args, {"db"}, error)) return usage_error(error);
    const std::string &verb = args.positional[1];
    std::string url = args.get("--db");
    if (url.empty()) return usage_error("--db URL is required");
    if (!sqlite_owner_ok(url, error)) {
        std::fprintf(stderr, "korvi-cloud: %s\n", error.c_str());
        return 1;
    }
    Database db(url, 1);
    db.ensure_schema();
    auto conn = db.acquire();
    if (verb == "list") {
        for (auto &u : list_users(*conn))
            std::printf("%s\t%s%s\n", u.email.c_str(), u.created_at.c_str(),
                        u.must_change_password ? "\tmust change password" : "");
        return 0;
    }
    if (args.positional.size() != 3) return usage_error("user " + verb + " EMAIL");
    const std::string &email = args.positional[2];
    if (verb == "add") {
        add_user(*conn, email, read_password(), args.has("--must-change-password"));
        std::printf("added %s\n", normalize_email(email).c_str());
        return 0;
    }
    if (verb == "remove") {
        if (!remove_user(*conn, email)) {
            std::fprintf(stderr, "korvi-cloud: no user %s\n", normalize_email(email).c_str());
            return 1;
        }
        std::printf("removed %s\n", normalize_email(email).c_str());
        return 0;
    }
    return usage_error("unknown user command " + verb);
}

}  // namespace

int main(int argc, char **argv) {
    // Answered before anything else is looked at, wherever they stand.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::printf("korvi-cloud %s\n", KORVI_CLOUD_VERSION);
            return 0;
        }
        if (a == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
    }
    Args args;
    std::string error;
    if (!parse_args(argc, argv, args, error)) return usage_error(error);
    if (args.positional.empty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    try {
        init_crypto();
        if (args.positional[0] == "serve") return serve(args);
        if (args.positional[0] == "user") return user_command(args);
        return usage_error("unknown command " + args.positional[0]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "korvi-cloud: %s\n", e.what());
        return 1;
    }
}
