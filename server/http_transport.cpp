#include "server/http_transport.h"

#include <sys/resource.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvi::cloud {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::string escape_for_log(std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (unsigned char ch : s) {
        if (ch >= 0x20 && ch < 0x7f && ch != '\\') {
            out.push_back(static_cast<char>(ch));
        } else {
            out += "\\x";
            out.push_back(HEX[ch >> 4]);
            out.push_back(HEX[ch & 15]);
        }
    }
    return out;
}

std::string loggable_target(std::string_view target) {
    size_t q = target.find('?');
    std::string s(target.substr(0, q));
    if (q != std::string_view::npos) {
        std::string_view query = target.substr(q + 1);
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
    }
    return escape_for_log(s);
}

namespace {

// The transport's shared state: options, routes, the handler pool and the
// count of open connections.
struct Shared {
    TransportOptions opts;
    const Router &router;
    asio::thread_pool handlers;
    std::atomic<size_t> connections{0};

    Shared(TransportOptions o, const Router &r) : opts(std::move(o)), router(r), handlers(opts.handler_threads) {}
};

constexpr auto LINGER_TIME = std::chrono::seconds(10);
constexpr size_t LINGER_BYTES = 32u << 20;

void log_line(std::string_view method, std::string_view target, int status, Clock::time_point start) {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::string line = escape_for_log(method) + " " + loggable_target(target);
    std::fprintf(stderr, "%s %d %.1fms\n", line.c_str(), status, ms);
}

HttpResponse error_response(int status, const char *detail) {
    HttpResponse res;
    res.status = status;
    res.set_content(detail_json(detail), "application/json");
    return res;
}

// A kept-alive connection: plain TCP or TLS over it.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... Args>
    Session(Shared &shared, Args &&...args) : m_shared(shared), m_stream(std::forward<Args>(args)...) {}
    ~Session() { m_shared.connections.fetch_sub(1); }

    void start() {
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            read_head();
        } else {
            tcp().expires_after(m_shared.opts.head_timeout);
            m_stream.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (!ec) self->read_head();
            });
        }
    }

private:
    beast::tcp_stream &tcp() { return beast::get_lowest_layer(m_stream); }

    // A kept-alive connection first waits (idle deadline) for the next
    // request to begin; the head deadline runs from there.
    void read_head() {
        m_req = HttpRequest{};  // a failure before the next head is logged as no request
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_shared.opts.max_header_bytes));
        m_parser->body_limit(boost::none);  // the route's limit is set once the head is read
        if (m_served > 0 && m_buffer.size() == 0) {
            tcp().expires_after(m_shared.opts.idle_timeout);
            m_stream.async_read_some(m_buffer.prepare(4096),
                                     [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                                         if (ec) return self->close();
                                         self->m_buffer.commit(n);
                                         self->read_head_now();
                                     });
            return;
        }
        read_head_now();
    }

    void read_head_now() {
        tcp().expires_after(m_shared.opts.head_timeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = this->shared_from_this()](beast::error_code ec, size_t) { self->on_head(ec); });
    }

    // A read that failed: a limit crossed is answered, a connection that
    // ended or ran out of time is closed, anything else is a bad request.
    void read_failed(beast::error_code ec) {
        if (ec == http::error::header_limit) return refuse(431, "Request header too large");
        if (ec == http::error::body_limit) return refuse(413, "Request body too large");
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
            return close();
        refuse(400, "Bad request");
    }

    void on_head(beast::error_code ec) {
        m_start = Clock::now();
        if (ec) return read_failed(ec);
        auto &head = m_parser->get();
        m_req.method = std::string(head.method_string());
        m_req.set_target(std::string(head.target()));
        size_t lengths = 0;
        for (auto &f : head) {
            m_req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
            if (f.name() == http::field::content_length) ++lengths;
        }
        if (m_req.headers.size() > m_shared.opts.max_header_fields)
            return refuse(431, "Too many request header fields");
        // One length, given once; the only transfer coding is chunked.
        std::string length = m_req.header("Content-Length");
        if (lengths > 1 || length.find(',') != std::string::npos) return refuse(400, "Bad request");
        auto te = head.find(http::field::transfer_encoding);
        if (te != head.end() && !iequals(te->value(), "chunked")) return refuse(400, "Bad request");
        // Bodies are never decoded: a compressed one could unpack to any size.
        std::string coding = m_req.header("Content-Encoding");
        if (!coding.empty() && !iequals(coding, "identity"))
            return refuse(415, "Compressed request bodies are not accepted");
        const size_t limit = m_shared.router.body_limit(m_req.method, m_req.path);
        if (auto n = m_parser->content_length(); n && *n > limit) return refuse(413, "Request body too large");
        m_parser->body_limit(limit);
        m_keep_alive = head.keep_alive();
        if (iequals(m_req.header("Expect"), "100-continue") && !m_parser->is_done()) {
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, head.version());
            tcp().expires_after(m_shared.opts.write_timeout);
            http::async_write(m_stream, *cont, [self = this->shared_from_this(), cont](beast::error_code ec, size_t) {
                if (ec) return self->close();
                self->read_body();
            });
            return;
        }
        read_body();
    }

    void read_body() {
        tcp().expires_after(m_shared.opts.body_timeout);
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (ec) return read_failed(ec);
        m_req.body = std::move(m_parser->get().body());
        m_parser.reset();
        // Routes may wait on the database or on password hashing: they run
        // on the handler pool, and the answer comes back to this connection.
        asio::post(m_shared.handlers, [self = this->shared_from_this()] {
            auto res = std::make_shared<HttpResponse>();
            self->m_shared.router.handle(self->m_req, *res);
            asio::post(self->tcp().get_executor(), [self, res] { self->write(std::move(*res), self->m_keep_alive); });
        });
    }

    // An answer without reading on: the connection closes after it.
    void refuse(int status, const char *detail) {
        m_keep_alive = false;
        write(error_response(status, detail), false);
    }

    void write(HttpResponse res, bool keep_alive) {
        const int status = res.status;
        auto done = [self = this->shared_from_this(), status, keep_alive](beast::error_code ec, size_t) {
            log_line(self->m_req.method.empty() ? "-" : self->m_req.method, self->m_req.target, status,
                     self->m_start);
            ++self->m_served;
            if (ec) return self->close();
            if (!keep_alive) return self->linger();
            self->read_head();
        };
        tcp().expires_after(m_shared.opts.write_timeout);
        if (!res.file_path.empty()) {
            http::response<http::file_body> msg{static_cast<http::status>(status), 11};
            beast::error_code fec;
            msg.body().open(res.file_path.c_str(), beast::file_mode::scan, fec);
            if (fec) return write(error_response(500, "Internal server error"), false);
            fill(msg, res, keep_alive);
            beast::async_write(m_stream, http::message_generator(std::move(msg)), std::move(done));
            return;
        }
        http::response<http::string_body> msg{static_cast<http::status>(status), 11};
        msg.body() = std::move(res.body);
        fill(msg, res, keep_alive);
        beast::async_write(m_stream, http::message_generator(std::move(msg)), std::move(done));
    }

    template <class Msg>
    static void fill(Msg &msg, const HttpResponse &res, bool keep_alive) {
        for (auto &[k, v] : res.headers) msg.set(k, v);
        if (!res.content_type.empty()) msg.set(http::field::content_type, res.content_type);
        msg.keep_alive(keep_alive);
        msg.prepare_payload();
    }

    // After an answer that ends the connection: stop sending, then read and
    // drop (never keep) what the client still sends, up to a bound, so that a
    // client that writes its whole body before reading sees the answer instead
    // of a reset connection.
    void linger() {
        beast::error_code ec;
        tcp().socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return close();
        m_buffer.clear();
        tcp().expires_after(LINGER_TIME);
        drain();
    }

    void drain() {
        m_stream.async_read_some(m_buffer.prepare(16 * 1024),
                                 [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                                     self->m_drained += n;
                                     if (ec || self->m_drained > LINGER_BYTES) return self->close();
                                     self->drain();
                                 });
    }

    void close() {
        beast::error_code ec;
        tcp().socket().shutdown(tcp::socket::shutdown_both, ec);
        tcp().close();
    }

    Shared &m_shared;
    Stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    HttpRequest m_req;
    bool m_keep_alive = false;
    size_t m_served = 0, m_drained = 0;
    Clock::time_point m_start = Clock::now();
};

// Lets a service with hundreds of connections open more files than the
// usual soft limit of 1024.
void raise_file_limit() {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

}  // namespace

struct HttpTransport::Impl {
    Shared shared;
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    asio::steady_timer retry{ioc};
    std::optional<ssl::context> tls;

    Impl(TransportOptions o, const Router &r)
        : shared(std::move(o), r), ioc(static_cast<int>(shared.opts.io_threads)) {}

    void accept() {
        acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket sock) {
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors or similar: try again shortly instead of spinning.
                retry.expires_after(std::chrono::milliseconds(50));
                retry.async_wait([this](beast::error_code) { accept(); });
                return;
            }
            if (shared.connections.fetch_add(1) >= shared.opts.max_connections) {
                shared.connections.fetch_sub(1);
                beast::error_code ignored;
                sock.close(ignored);
            } else {
                sock.set_option(tcp::no_delay(true), ec);
                if (tls)
                    std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(shared, std::move(sock), *tls)
                        ->start();
                else
                    std::make_shared<Session<beast::tcp_stream>>(shared, std::move(sock))->start();
            }
            accept();
        });
    }
};

HttpTransport::HttpTransport(TransportOptions opts, const Router &router)
    : m_impl(std::make_unique<Impl>(std::move(opts), router)) {}

HttpTransport::~HttpTransport() {
    stop();
    m_impl->shared.handlers.join();
}

int HttpTransport::bind() {
    auto &o = m_impl->shared.opts;
    raise_file_limit();
    if (!o.tls_cert.empty()) {
        auto &ctx = m_impl->tls.emplace(ssl::context::tls_server);
        ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        beast::error_code ec;
        ctx.use_certificate_chain_file(o.tls_cert, ec);
        if (!ec) ctx.use_private_key_file(o.tls_key, ssl::context::pem, ec);
        if (ec) throw std::runtime_error("cannot load the TLS certificate or key");
    }
    beast::error_code ec;
    tcp::resolver resolver(m_impl->ioc);
    auto endpoints = resolver.resolve(o.host, std::to_string(o.port), tcp::resolver::passive, ec);
    if (ec || endpoints.empty()) throw std::runtime_error("cannot resolve " + o.host);
    tcp::endpoint ep = endpoints.begin()->endpoint();
    auto &acc = m_impl->acceptor;
    acc.open(ep.protocol(), ec);
    if (!ec) acc.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acc.bind(ep, ec);
    if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
    return acc.local_endpoint().port();
}

void HttpTransport::run() {
    m_impl->accept();
    std::vector<std::thread> others;
    for (size_t i = 1; i < m_impl->shared.opts.io_threads; ++i) others.emplace_back([this] { m_impl->ioc.run(); });
    m_impl->ioc.run();
    for (auto &t : others) t.join();
}

void HttpTransport::stop() { m_impl->ioc.stop(); }

}  // namespace korvi::cloud
