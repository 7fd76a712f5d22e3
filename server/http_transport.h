#pragma once
// The HTTP transport of the service (Boost.Beast on Asio): asynchronous accept
// and reads on a small pool of threads, routes run on a pool of their own.
// Limits and deadlines are enforced while a request is read.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/router.h"

namespace korvi::cloud {

struct TransportOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string tls_cert, tls_key;  // both set: HTTPS
    size_t io_threads = 2;
    size_t handler_threads = 16;
    std::chrono::milliseconds head_timeout{10000};  // the whole request head, once begun
    std::chrono::milliseconds body_timeout{60000};  // the whole body
    std::chrono::milliseconds idle_timeout{5000};   // between requests of a kept-alive connection
    std::chrono::milliseconds write_timeout{60000};
    size_t max_header_bytes = 16 * 1024;  // request line and every field
    size_t max_header_fields = 64;
    size_t max_connections = 8192;
};

class HttpTransport {
public:
    HttpTransport(TransportOptions opts, const Router &router);
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // Binds and listens; answers the port (the chosen one for port 0). Throws
    // std::runtime_error with a message for the operator.
    int bind();
    // Serves until stop(); the calling thread is one of the I/O threads.
    void run();
    void stop();  // from any thread

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The request log line's path: the path and the names (never the values) of
// the query parameters, with control characters, backslashes and non-ASCII
// bytes written as \xNN, so that one request is always one line.
std::string loggable_target(std::string_view target);
std::string escape_for_log(std::string_view s);

}  // namespace korvi::cloud
