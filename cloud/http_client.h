#pragma once
// One blocking HTTP request on libcurl, for worker threads only. Certificates
// are always verified; plain http is refused except to a loopback host;
// redirects are not followed. A stop request ends the transfer at once (the
// program's exit never waits for a network timeout). Never throws.
//
// A request is sent at most once: every call uses a fresh connection, so
// libcurl never replays it on a reused one, and nothing here retries. A POST
// that timed out may still have reached the service; sending it again could
// record the same entry twice, so the caller reports the failure instead.

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

namespace korvi {

struct HttpRequest {
    std::string method = "GET";      // "GET", "POST", "PUT" or "DELETE"
    std::string url{};
    std::string json_body{};         // sent by a POST, and by any method with send_body
    bool send_body = false;          // send json_body with a method other than POST
    std::vector<std::string> headers{};  // extra "Name: value" lines; a Content-Type here replaces the default
    std::string user_agent{};        // "KorviWallet/{APP_VERSION}"
    long timeout_ms = 15000;         // the whole exchange
    std::size_t max_body = 1 << 20;  // a longer answer is a failure
};

struct HttpReply {
    long status = 0;    // 0: no answer
    std::string reason;  // the reason phrase of the status line ("Bad Gateway"), may be empty
    std::string body;
    std::string error;  // why there is no answer (empty when there is one)
    bool cancelled = false;

    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // For messages: the error, or "HTTP {status}" for an answer that is not 2xx.
    std::string failure() const;
};

HttpReply http_send(const HttpRequest &request, std::stop_token stop = {});

// "KorviWallet/{version}".
std::string korvi_user_agent(const std::string &version);

}  // namespace korvi
