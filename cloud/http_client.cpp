#include "cloud/http_client.h"

#include <curl/curl.h>

#include <QString>

#include <memory>
#include <mutex>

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

struct Sink {
    std::string *body;
    std::size_t max;
    bool too_long = false;
};

std::size_t write_body(char *data, std::size_t size, std::size_t count, void *user) {
    auto *sink = static_cast<Sink *>(user);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->max) {
        sink->too_long = true;
        return 0;  // ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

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
    auto add_header = [&headers](const char *h) { headers.reset(curl_slist_append(headers.release(), h)); };
    add_header("Expect:");
    CURL *h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.timeout_ms);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (!request.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (request.method == "POST") {
        add_header("Content-Type: application/json");
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.json_body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    Attached attached(multi.get(), h);
    // Declared after the handles, so it is gone (and not running) before they close.
    std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
    for (;;) {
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
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    if (result != CURLE_OK) {
        out.body.clear();
        if (sink.too_long) out.error = "The answer is too long";
        else out.error = error_text[0] ? error_text : curl_easy_strerror(result);
        return out;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    return out;
}

}  // namespace korvi
