/*
 * Performs a single HTTP exchange with libcurl's multi interface so that a stop request can wake
 * the wait. http_send first rejects disallowed URLs, unknown methods and header lines containing
 * line breaks. It then configures one easy handle with verification, timeouts and callbacks,
 * attaches it to a multi handle, and polls until the transfer ends or a stop is requested.
 * write_body caps the body at max_body, and read_header keeps the reason phrase. The status is
 * read only when the transfer itself succeeded, and RAII deleters release the handles and the
 * header list on every return.
 */
#include "cloud/http_client.h"

#include <curl/curl.h>

#include <QString>

#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

#include "cloud/service_urls.h"

namespace korvi {

namespace {

struct EasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// The easy handle stays attached to the multi handle until this ends.
class Attached {
public:
    Attached(CURLM *multi, CURL *easy) : m_multi(multi), m_easy(easy) { curl_multi_add_handle(m_multi, m_easy); }
    ~Attached() { curl_multi_remove_handle(m_multi, m_easy); }
    Attached(const Attached &) = delete;
    Attached &operator=(const Attached &) = delete;

private:
    CURLM *m_multi;
    CURL *m_easy;
};

// body points into the reply being built. too_long records that the size cap, rather than the
// network, ended the transfer.
struct Sink {
    std::string *body;
    std::size_t max;
    bool too_long = false;
};

std::size_t write_body(char *data, std::size_t size, std::size_t count, void *user) {
    auto *sink = static_cast<Sink *>(user);
    const std::size_t n = size * count;
    // With the default 1,048,576-byte cap, a body already at 1,048,000 bytes plus a 1,000-byte
    // chunk exceeds it and aborts the transfer. A body of exactly the cap is accepted.
    if (sink->body->size() + n > sink->max) {
        sink->too_long = true;
        return 0;  // ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

// Keeps the reason phrase of the last status line (an interim "100 Continue"
// is followed by the final one, which wins).
std::size_t read_header(char *data, std::size_t size, std::size_t count, void *user) {
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        auto *reason = static_cast<std::string *>(user);
        reason->clear();
        const auto code_at = line.find(' ');
        const auto reason_at = code_at == std::string_view::npos ? code_at : line.find(' ', code_at + 1);
        if (reason_at != std::string_view::npos) {
            std::string_view r = line.substr(reason_at + 1);
            while (!r.empty() && (r.back() == '\r' || r.back() == '\n' || r.back() == ' ')) r.remove_suffix(1);
            reason->assign(r);
        }
    }
    return n;
}

// Matches the name case-insensitively and only when it is followed directly by ':'. So
// "content-type: x" matches "Content-Type", but "Content-Type-X: 1" does not.
bool has_header(const std::vector<std::string> &headers, std::string_view name) {
    for (const auto &h : headers) {
        if (h.size() <= name.size() || h[name.size()] != ':') continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(h[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return true;
    }
    return false;
}

// call_once runs curl_global_init a single time per process, even when several threads send at
// once.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string HttpReply::failure() const {
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

std::string korvi_user_agent(const std::string &version) { return "KorviWallet/" + version; }

HttpReply http_send(const HttpRequest &request, std::stop_token stop) {
    HttpReply out;
    if (!is_allowed_service_url(QString::fromStdString(request.url))) {
        out.error = "Refused address (https only; plain http only to this computer): " + request.url;
        return out;
    }
    global_init();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        out.error = "Could not start an HTTP request";
        return out;
    }
    char error_text[CURL_ERROR_SIZE] = "";
    Sink sink{&out.body, request.max_body};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    // Each append hands the current list to curl_slist_append and takes back the head it returns,
    // so the unique_ptr owns the whole list.
    auto add_header = [&headers](const char *h) { headers.reset(curl_slist_append(headers.release(), h)); };
    // An empty "Expect:" stops libcurl from adding "Expect: 100-continue" to requests that carry a
    // body.
    add_header("Expect:");
    CURL *h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Only http and https are allowed, and redirects are not followed, so the exchange stays with
    // the URL that was checked above.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for timeouts, which matters off the main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.timeout_ms);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (!request.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, read_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &out.reason);
    const bool known = request.method == "GET" || request.method == "POST" || request.method == "PUT" ||
                       request.method == "DELETE";
    if (!known) {
        out.error = "Unsupported HTTP method: " + request.method;
        return out;
    }
    for (const auto &line : request.headers) {
        // A line break inside a value would smuggle in a header of its own.
        if (line.find_first_of("\r\n") != std::string::npos) {
            out.error = "Refused a header with a line break";
            return out;
        }
    }
    // A body is sent with every POST, or with any other method when send_body is set.
    const bool body = request.method == "POST" || request.send_body;
    // The default Content-Type is added before the caller's lines, so a caller's own Content-Type
    // suppresses it.
    if (body && !has_header(request.headers, "Content-Type")) add_header("Content-Type: application/json");
    for (const auto &line : request.headers) add_header(line.c_str());
    if (body) {
        // POSTFIELDS makes the request a POST; CUSTOMREQUEST below names the real method.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.json_body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    // PUT with a body uses POSTFIELDS plus CUSTOMREQUEST "PUT". DELETE without a body uses HTTPGET
    // plus CUSTOMREQUEST "DELETE". A plain GET or a POST needs no custom method.
    if (request.method != "POST" && (body || request.method != "GET"))
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    Attached attached(multi.get(), h);
    // Declared after the handles, so it is gone (and not running) before they close.
    std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
    for (;;) {
        // Stop is checked before each perform. A cancelled reply carries no body.
        if (stop.stop_requested()) {
            out.cancelled = true;
            out.error = "Cancelled";
            out.body.clear();
            return out;
        }
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            out.error = "HTTP transfer failed";
            return out;
        }
        if (running == 0) break;
        // Waits up to 1000 ms for activity, or less when the stop callback calls
        // curl_multi_wakeup.
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    // Only one handle is attached, so the single DONE message carries this transfer's result.
    while (CURLMsg *msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    if (result != CURLE_OK) {
        out.body.clear();
        // An abort by the size cap is reported as such rather than as libcurl's write error.
        // Otherwise the error buffer is preferred over the generic code text.
        if (sink.too_long) out.error = "The answer is too long";
        else out.error = error_text[0] ? error_text : curl_easy_strerror(result);
        return out;
    }
    // Reached only after a successful transfer. Every earlier failure leaves status at 0.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    return out;
}

}  // namespace korvi
