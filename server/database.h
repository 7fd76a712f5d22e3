#pragma once
// The connection pool: the only state the service keeps between requests.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/sql.h"

namespace korvi::cloud {

class Database;

// A connection borrowed from the pool; given back on destruction.
class ConnLease {
public:
    ConnLease(Database &db, std::unique_ptr<SqlConn> c) : db_(&db), c_(std::move(c)) {}
    ConnLease(ConnLease &&) = default;
    ~ConnLease();
    SqlConn &operator*() { return *c_; }
    SqlConn *operator->() { return c_.get(); }

private:
    Database *db_;
    std::unique_ptr<SqlConn> c_;
};

class Database {
public:
    // url: "sqlite:PATH" or a PostgreSQL URI ("postgresql://..." or "postgres://...").
    Database(const std::string &url, size_t max_connections);
    Backend backend() const { return backend_; }
    ConnLease acquire();
    // Creates missing tables and indexes; safe to run from several processes.
    void ensure_schema();

private:
    friend class ConnLease;
    void give_back(std::unique_ptr<SqlConn> c);
    std::unique_ptr<SqlConn> open();

    Backend backend_;
    std::string target_;
    size_t max_;
    size_t open_ = 0;
    std::vector<std::unique_ptr<SqlConn>> idle_;
    std::mutex mu_;
    std::condition_variable cv_;
};

}  // namespace korvi::cloud
