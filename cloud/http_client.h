#pragma once
// One blocking HTTP request on libcurl, for worker threads only. Certificates
// are always verified; plain http is refused except to a loopback host;
// redirects are not followed. A stop request ends the transfer at once (the
// program's exit never waits for a network timeout). Never throws.

#include <cstddef>
#include <stop_token>
#include <string>

namespace korvi {

struct HttpRequest {
    std::string method = "GET";      // "GET" or "POST"
    std::string url{};
    std::string json_body{};         // POST: sent as application/json
    std::string user_agent{};        // "KorviWallet/{APP_VERSION}"
    long timeout_ms = 15000;         // the whole exchange
    std::size_t max_body = 1 << 20;  // a longer answer is a failure
};

struct HttpReply {
    long status = 0;    // 0: no answer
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
