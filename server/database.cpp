/*
 * Pools connections to one SQLite file or PostgreSQL server. acquire hands out an idle connection
 * if there is one, opens a new one while fewer than max_ exist, and otherwise blocks. A ConnLease
 * returns its connection through give_back on destruction, which wakes one waiter.
 */
#include "server/database.h"

#include "server/schema.h"

namespace korvi::cloud {

ConnLease::~ConnLease() {
    // A moved-from lease has a null connection, so only the last owner gives it back.
    if (db_ && c_) db_->give_back(std::move(c_));
}

// A limit of 0 becomes 1, so acquire can always eventually open a connection.
Database::Database(const std::string &url, size_t max_connections) : max_(max_connections ? max_connections : 1) {
    if (url.rfind("sqlite:", 0) == 0) {
        backend_ = Backend::sqlite;
        // "sqlite:data.db" gives "data.db"; 7 is the length of "sqlite:".
        target_ = url.substr(7);
        if (target_.empty()) throw SqlError("sqlite: URL without a path");
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        backend_ = Backend::postgres;
        target_ = url;
    } else {
        throw SqlError("database URL must be sqlite:PATH or postgresql://...");
    }
}

std::unique_ptr<SqlConn> Database::open() {
    return backend_ == Backend::sqlite ? open_sqlite(target_) : open_postgres(target_);
}

ConnLease Database::acquire() {
    {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return ConnLease(*this, std::move(c));
        }
        // The slot is reserved under the lock, but the connect runs outside it so a slow open does
        // not block other threads.
        ++open_;
    }
    try {
        return ConnLease(*this, open());
    } catch (...) {
        std::lock_guard lock(mu_);
        --open_;
        cv_.notify_one();
        throw;
    }
}

void Database::give_back(std::unique_ptr<SqlConn> c) {
    {
        std::lock_guard lock(mu_);
        idle_.push_back(std::move(c));
    }
    cv_.notify_one();
}

void Database::ensure_schema() {
    auto c = acquire();
    if (backend_ == Backend::postgres) {
        // Several processes may start at once on one database.
        c->exec_script("SELECT pg_advisory_lock(7305431)");
        try {
            c->exec_script(schema_script(backend_));
        } catch (...) {
            c->exec_script("SELECT pg_advisory_unlock(7305431)");
            throw;
        }
        c->exec_script("SELECT pg_advisory_unlock(7305431)");
    } else {
        c->exec_script(schema_script(backend_));
    }
}

}  // namespace korvi::cloud
