// The HTTP server: routes, request log, limits, TLS and orderly shutdown.
#include <sys/socket.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "server/api.h"

namespace korvi::cloud {

namespace {

thread_local std::chrono::steady_clock::time_point t_request_start{};

// Path and the names of query parameters, never their values (nor a body).
std::string loggable_target(const httplib::Request &req) {
    std::string s = req.path;
    size_t q = req.target.find('?');
    if (q == std::string::npos) return s;
    std::string_view query(req.target);
    query.remove_prefix(q + 1);
    char sep = '?';
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        s += sep;
        s += pair.substr(0, pair.find('='));
        sep = '&';
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return s;
}

const char *default_detail(int status) {
    switch (status) {
    case 400: return "Bad request";
    case 404: return "Not found";
    case 405: return "Method not allowed";
    case 413: return "Request body too large";
    case 414: return "Request URI too long";
    default: return status >= 500 ? "Internal server error" : "Request refused";
    }
}

void configure(httplib::Server &svr, App &app) {
    svr.new_task_queue = [n = app.opts.threads] { return new httplib::ThreadPool(n); };  // owned by httplib
    svr.set_payload_max_length(MAX_UPLOAD_BODY);
    svr.set_tcp_nodelay(true);  // headers and body go out in separate writes
    svr.set_keep_alive_max_count(10000);
    svr.set_keep_alive_timeout(5);
    svr.set_read_timeout(15);
    svr.set_write_timeout(15);
    svr.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        t_request_start = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty() || res.status == 204) return httplib::Server::HandlerResponse::Unhandled;
        res.set_content(std::string("{\"detail\":\"") + default_detail(res.status) + "\"}", "application/json");
        return httplib::Server::HandlerResponse::Handled;
    }));
    svr.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        double ms = 0;
        if (t_request_start != std::chrono::steady_clock::time_point{})
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_request_start).count();
        t_request_start = {};
        std::fprintf(stderr, "%s %s %d %.1fms\n", req.method.c_str(), loggable_target(req).c_str(), res.status, ms);
    });
    add_auth_routes(svr, app);
    add_list_routes(svr, app);
    add_transaction_routes(svr, app);
    add_debt_routes(svr, app);
    add_budget_routes(svr, app);
    add_migrate_routes(svr, app);
    add_download_routes(svr, app);
}

}  // namespace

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
    App app{opts, db};

    std::unique_ptr<httplib::Server> svr;
    if (tls)
        svr = std::make_unique<httplib::SSLServer>(opts.tls_cert.c_str(), opts.tls_key.c_str());
    else
        svr = std::make_unique<httplib::Server>();
    if (!svr->is_valid()) {
        std::fprintf(stderr, "korvi-cloud: cannot load the TLS certificate or key\n");
        return 2;
    }
    configure(*svr, app);
    // The HTTP library listens with a backlog of 5: a burst of new connections
    // (a balancer or client reconnecting 32 at once) then overflows the accept
    // queue, and the kernel's SYN-cookie fallback can lose such a connection
    // after the client sent its request ("no answer"). Listening again on the
    // bound socket widens the queue.
    socket_t listen_sock = INVALID_SOCKET;
    svr->set_socket_options([&listen_sock](socket_t sock) {
        httplib::default_socket_options(sock);
        listen_sock = sock;
    });

    int port = opts.port;
    if (port == 0)
        port = svr->bind_to_any_port(opts.host);
    else if (!svr->bind_to_port(opts.host, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "korvi-cloud: cannot listen on %s:%d\n", opts.host.c_str(), opts.port);
        return 1;
    }
    if (listen_sock != INVALID_SOCKET) ::listen(listen_sock, SOMAXCONN);
    std::printf("korvi-cloud listening on %s:%d\n", opts.host.c_str(), port);
    std::fflush(stdout);

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        svr->stop();
    });
    bool ok = svr->listen_after_bind();
    // Wake the stopper if the server ended on its own.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return ok ? 0 : 1;
}

}  // namespace korvi::cloud
