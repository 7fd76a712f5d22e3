#pragma once
// Runs a real korvi-cloud process on loopback for one test, on SQLite or on a
// throwaway PostgreSQL schema, and talks to it over HTTP.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korvi::cloud::testing {

using ojson = nlohmann::ordered_json;

enum class Store { sqlite, postgres };
std::string store_name(const ::testing::TestParamInfo<Store> &info);
inline void PrintTo(Store s, std::ostream *os) { *os << (s == Store::sqlite ? "SQLite" : "PostgreSQL"); }

inline constexpr const char *FIXED_NOW = "2024-06-15 10:00:00";  // the service clock in tests

// One database for one test: a SQLite file in a temporary folder, or a
// PostgreSQL schema of its own (dropped at the end).
class TestDatabase {
public:
    explicit TestDatabase(Store s);
    ~TestDatabase();
    const std::string &url() const { return url_; }
    const std::filesystem::path &dir() const { return dir_; }
    // Runs one SQL statement directly (PostgreSQL only), for set-up checks.
    Store store() const { return store_; }

private:
    Store store_;
    std::filesystem::path dir_;
    std::string url_, schema_, admin_uri_;
};

struct Reply {
    int status = 0;  // 0: no answer
    std::string raw;
    ojson body;
    std::string detail_text() const;  // body["detail"] as text, or ""
    std::vector<std::string> keys() const;
};

class ServerProcess {
public:
    ServerProcess(const TestDatabase &db, std::vector<std::string> extra_args = {},
                  const std::string &fixed_now = FIXED_NOW);
    ~ServerProcess();
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string log() const;  // what the server wrote to standard error so far
    // The log once it holds every one of `lines` (a request's line is written
    // just after its answer went out), or as it stands after 10 seconds.
    std::string log_with(const std::vector<std::string> &lines) const;

    Reply call(const std::string &method, const std::string &path, const std::string &body = "",
               const std::string &token = "", const std::string &content_type = "application/json") const;
    Reply get(const std::string &path, const std::string &token = "") const { return call("GET", path, "", token); }
    Reply post(const std::string &path, const ojson &body, const std::string &token = "") const {
        return call("POST", path, body.dump(), token);
    }
    Reply put(const std::string &path, const ojson &body, const std::string &token = "") const {
        return call("PUT", path, body.dump(), token);
    }
    Reply del(const std::string &path, const std::string &token = "") const { return call("DELETE", path, "", token); }

    // POST /korviwallet/api/login; fails the test unless it answers 200.
    std::string login(const std::string &email, const std::string &password) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path log_path_;
};

// Runs `korvi-cloud ARGS...` with `input` on standard input; answers the exit status.
int run_cli(const std::vector<std::string> &args, const std::string &input = "", std::string *output = nullptr);
void add_user(const TestDatabase &db, const std::string &email, const std::string &password,
              bool must_change_password = false);

// The API path of a route: "/korviwallet/api" + path.
std::string api(const std::string &path);

// Every transaction of the token's account, page by page.
std::vector<ojson> all_transactions(const ServerProcess &s, const std::string &token);

// Parameterised over both stores; PostgreSQL cases are skipped without
// KORVI_TEST_PG_URI.
class CloudTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override;
    // A running server on a fresh database with one signed-in user.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ServerProcess> server;
    std::string token;  // of alice@example.com / password "alice-pass"
    void start_server(std::vector<std::string> extra_args = {});
};

#define KORVI_BOTH_STORES(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite,                                                           \
                             ::testing::Values(::korvi::cloud::testing::Store::sqlite,                \
                                               ::korvi::cloud::testing::Store::postgres),             \
                             ::korvi::cloud::testing::store_name)

}  // namespace korvi::cloud::testing
