// The service: database, routes and the HTTP transport, with TLS and an
// orderly stop on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <thread>

#include "server/api.h"
#include "server/http_transport.h"

namespace korvi::cloud {

bool is_loopback_host(const std::string &host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

int run_server(const ServeOptions &opts) {
    const bool tls = !opts.tls_cert.empty() || !opts.tls_key.empty();
    if (tls && (opts.tls_cert.empty() || opts.tls_key.empty())) {
        std::fprintf(stderr, "korvi-cloud: --tls-cert and --tls-key go together\n");
        return 2;
    }
    if (!tls && !is_loopback_host(opts.host)) {
        std::fprintf(stderr, "korvi-cloud: refusing to listen on %s without TLS (give --tls-cert and --tls-key)\n",
                     opts.host.c_str());
        return 2;
    }

    // SIGINT and SIGTERM are taken by one waiting thread, never by a worker.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Database db(opts.db_url, opts.db_connections);
    db.ensure_schema();
    HashGate hashing(HASHES_AT_ONCE, HASHES_WAITING);
    App app{opts, db, hashing};

    Router router(MAX_BODY);
    add_auth_routes(router, app);
    add_list_routes(router, app);
    add_transaction_routes(router, app);
    add_debt_routes(router, app);
    add_budget_routes(router, app);
    add_migrate_routes(router, app);
    add_download_routes(router, app);

    TransportOptions t;
    t.host = opts.host;
    t.port = opts.port;
    t.tls_cert = opts.tls_cert;
    t.tls_key = opts.tls_key;
    t.io_threads = opts.threads;
    // Routes block on the database or on hashing; one handler per connection
    // of the pool, and never fewer than the sign-ins the hashing queue takes.
    t.handler_threads = std::max(opts.db_connections, HASHES_AT_ONCE + HASHES_WAITING + 2);
    HttpTransport transport(t, router);
    int port = 0;
    try {
        port = transport.bind();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "korvi-cloud: %s\n", e.what());
        return tls ? 2 : 1;
    }
    std::printf("korvi-cloud listening on %s:%d\n", opts.host.c_str(), port);
    std::fflush(stdout);

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        transport.stop();
    });
    transport.run();
    // Wake the stopper if the transport ended on its own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}

}  // namespace korvi::cloud
