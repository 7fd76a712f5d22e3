#pragma once
// What the routes share: the options the service runs with and its pool.
// Deliberately free of HTTP and JSON headers.

#include <cstddef>
#include <string>

#include "server/database.h"
#include "server/hash_gate.h"

namespace korvi::cloud {

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db_url;
    std::string tls_cert, tls_key;
    std::string manifest, package;
    size_t threads = 2;  // I/O threads; about the number of cores
    size_t db_connections = 16;
};

struct App {
    ServeOptions opts;
    Database &db;
    HashGate &hashing;
};

// Listens until SIGINT/SIGTERM; prints "listening on HOST:PORT" on stdout once bound.
int run_server(const ServeOptions &opts);

bool is_loopback_host(const std::string &host);

}  // namespace korvi::cloud
