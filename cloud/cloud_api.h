#pragma once
// The only road to the cloud service: every request, its (ok, data) pair, the
// dead-session rule, and the sign-in, probe, password and upload calls.
// Blocking; worker threads only.

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvi {

using Json = nlohmann::ordered_json;  // keeps member order: bodies and the sync document depend on it

// ok: data is the parsed body (an empty object for an empty body).
// not ok: data is a text: the service's detail, "SESSION_EXPIRED" or "network".
struct CloudReply {
    bool ok = false;
    Json data = Json::object();
    // The failure text (data as text); empty when ok.
    std::string detail() const;
};

// Query pairs in order; a pair whose value is absent or empty is dropped.
using QueryParams = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline constexpr const char *SESSION_EXPIRED = "SESSION_EXPIRED";
inline constexpr const char *NETWORK_FAILURE = "network";

// The same request with a 2xx answer left as text, for callers that read a
// large answer straight into records (the pages of transactions). Failures
// are decided as for cloud_api_request; `failure` is then its data text.
struct CloudRawReply {
    bool ok = false;
    std::string body;
    std::string failure;
};
CloudRawReply cloud_api_request_raw(const std::string &method, const std::string &path,
                                   const std::optional<Json> &body = std::nullopt,
                                   const std::optional<std::string> &token = std::nullopt,
                                   const QueryParams &params = {});

// `path` begins with "/api/"; the address is cloud_api_base() + path.
CloudReply cloud_api_request(const std::string &method, const std::string &path,
                             const std::optional<Json> &body = std::nullopt,
                             const std::optional<std::string> &token = std::nullopt, const QueryParams &params = {});

// The query as sent: pairs with an absent or empty value dropped, the rest
// form-encoded ("+" for a blank) in order; empty when nothing remains.
std::string encode_cloud_query(const QueryParams &params);

// Every cloud request gives up after this long (15 s); tests shorten it.
inline constexpr std::chrono::milliseconds CLOUD_REQUEST_TIMEOUT{15000};
void set_cloud_request_timeout(std::chrono::milliseconds timeout);

// "ok", "expired", "none" or "error".
std::string probe_cloud_session();
CloudReply cloud_login(const std::string &email, const std::string &password);
CloudReply cloud_change_password(const std::string &token, const std::string &current_password,
                                 const std::string &new_password);

bool _is_dead_cloud_session_detail(const std::optional<std::string> &detail);
void _mark_session_expired_notice();
// True once after each marking; clears the flag.
bool consume_session_expired_notice();
// Whether a notice is pending, without clearing it.
bool session_expired_notice_pending();

// Throws CloudSessionExpired for "SESSION_EXPIRED" or a dead-session detail,
// else StoreError("{prefix}: {detail}").
[[noreturn]] void _cloud_raise(const std::string &detail, const std::string &prefix = "Cloud error");

CloudReply cloud_migrate_status(const std::string &token);
// Without a document, builds one from the local ledger (refused in cloud mode
// with StoreError("cloud_migrate_upload requires local mode to export")).
CloudReply cloud_migrate_upload(const std::string &token, const std::optional<Json> &document = std::nullopt);

// While one lives, the requests its thread makes end at once, as "network",
// when `stop` is requested: a thread that is joined at exit never holds the
// program for a request's timeout.
class CloudRequestStop {
public:
    explicit CloudRequestStop(std::stop_token stop);
    ~CloudRequestStop();
    CloudRequestStop(const CloudRequestStop &) = delete;
    CloudRequestStop &operator=(const CloudRequestStop &) = delete;

private:
    std::stop_token m_previous;
};

}  // namespace korvi
