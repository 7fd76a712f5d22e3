// korvi-cloud's request handling as a whole: the input is the raw bytes of a
// connection (request line, headers, body, more requests after it), sent to
// the real transport on loopback. "@TOKEN@" in the input becomes the signed-in
// user's bearer token. The service must answer or close, and keep serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <memory>
#include <thread>

#include "server/http_transport.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/service_harness.h"

using namespace korvi;

namespace {

// The transport on a thread of its own, stopped and joined before the
// service it serves is torn down at exit.
struct Running {
    std::unique_ptr<cloud::HttpTransport> transport;
    std::thread thread;
    int port = 0;
    ~Running() {
        transport->stop();
        thread.join();
    }
};

int start_transport() {
    auto &svc = fuzz::service();
    cloud::TransportOptions opts;
    opts.port = 0;
    opts.io_threads = 1;
    opts.handler_threads = 4;
    static Running running{std::make_unique<cloud::HttpTransport>(opts, svc.router), {}, 0};
    running.port = running.transport->bind();
    running.thread = std::thread([] { running.transport->run(); });
    return running.port;
}

int connect_to(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = -1;
    for (;;) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) std::abort();
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) break;
        const int error = errno;
        close(fd);
        if (error != EINTR) std::abort();  // interrupted by libFuzzer's timer: connect anew
    }
    // A guard against a hang only: a request that ends early is closed at once.
    timeval tv{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Sends the whole input, ends the sending side and reads until the service
// closes. True when it closed (or reset) the connection.
bool exchange(int port, const std::string &bytes, std::string &answer) {
    int fd = connect_to(port);
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;  // libFuzzer's timer signal, not the service
        if (n <= 0) break;  // the service may close before it has read everything
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    char buf[4096];
    bool closed = false;
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            answer.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;  // libFuzzer's timer signal, not the service
        // A reset is a close too: the service may close with input unread.
        closed = n == 0 || errno == ECONNRESET || errno == EPIPE;
        if (!closed) std::fprintf(stderr, "no close from the service: %s\n", std::strerror(errno));
        break;
    }
    close(fd);
    return closed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    static const int port = start_transport();
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    std::string bytes(in);
    for (size_t at; (at = bytes.find("@TOKEN@")) != std::string::npos;)
        bytes.replace(at, 7, fuzz::service().token);

    std::string answer;
    KORVI_FUZZ_EXPECT(exchange(port, bytes, answer), in);
    KORVI_FUZZ_EXPECT(answer.empty() || answer.rfind("HTTP/1.1 ", 0) == 0, in);
    KORVI_FUZZ_EXPECT(answer.find("HTTP/1.1 5") == std::string::npos || answer.find(" 503 ") != std::string::npos, in);

    // The service still answers a plain request afterwards. The work of the
    // input above may still hold its handlers for a moment (a busy answer, or
    // a connection turned away): asked again within a second it must answer.
    std::string probe;
    for (int attempt = 0; attempt < 20; ++attempt) {
        probe.clear();
        exchange(port, "GET /korviwallet/api/me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                           fuzz::service().token + "\r\nConnection: close\r\n\r\n",
                 probe);
        if (probe.rfind("HTTP/1.1 200", 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (probe.rfind("HTTP/1.1 200", 0) != 0) std::fprintf(stderr, "probe answered: %.200s\n", probe.c_str());
    KORVI_FUZZ_EXPECT(probe.rfind("HTTP/1.1 200", 0) == 0, in);
    return 0;
}
