/*
 * Sends every request to the cloud service and turns each answer into an ok flag with either the
 * body or a failure text. cloud_api_request_raw builds the address from cloud_api_base() plus the
 * path and a form-encoded query, adds the User-Agent, JSON content type and bearer token, sends
 * once through http_send, and classifies the result; cloud_api_request then parses a 2xx body as
 * JSON. A 401 whose detail names a dead session clears the session on file and sets a process-wide
 * notice flag. The per-thread stop token set by CloudRequestStop and the shared timeout are read
 * at each send.
 */
#include "cloud/cloud_api.h"

#include <QString>

#include <atomic>
#include <utility>
#include <cctype>

#include "cloud/client_identity.h"
#include "cloud/http_client.h"
#include "cloud/service_urls.h"
#include "cloud/session.h"
#include "store/store_error.h"
#include "store/store_mode.h"
#include "store/sync_export.h"
#include "store/text.h"

namespace korvi {

namespace {

// Shared by all threads; only _mark_session_expired_notice sets it and only
// consume_session_expired_notice clears it, so many requests hitting the same dead session still
// give one notice.
std::atomic<bool> pending_session_expired_notice{false};
// Per thread, so a CloudRequestStop on one worker ends only that worker's requests; left
// default-constructed it never signals a stop.
thread_local std::stop_token request_stop;
// Kept as a millisecond count in an atomic so set_cloud_request_timeout may run while other
// threads send; starts at 15000.
std::atomic<long> request_timeout_ms{CLOUD_REQUEST_TIMEOUT.count()};

// A page of 500 transactions is some 100 KB; long notes can make it far
// larger. The limit is per answer.
constexpr std::size_t MAX_CLOUD_REPLY = std::size_t{256} << 20;

// Trims first, then lowercases through QString so letters beyond ASCII fold too; used for the
// sign-in email and for matching dead-session details.
std::string lower_trimmed(const std::string &text) {
    return QString::fromStdString(trim(text)).toLower().toStdString();
}

// Unreserved characters pass through, a space becomes '+', and every other byte, each byte of a
// multi-byte UTF-8 letter included, becomes %XX; for example "a b&c" appends "a+b%26c". Iterating
// as unsigned char keeps isalnum's argument in range for bytes above 127.
void append_form_encoded(std::string &out, const std::string &text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high nibble then the low one, upper-case: byte 0xE9 gives "%E9".
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
        }
    }
}

// The body as UTF-8 with every undecodable byte replaced.
std::string lenient_utf8(const std::string &bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// A string detail is returned as is; a list is joined with "; ", non-string items in their JSON
// form; any other value is dumped as JSON.
std::string detail_text(const Json &detail) {
    if (detail.is_string()) return detail.get<std::string>();
    if (!detail.is_array()) return detail.dump();
    std::string out;
    for (const auto &item : detail) {
        if (!out.empty()) out += "; ";
        out += item.is_string() ? item.get<std::string>() : item.dump();
    }
    return out;
}

// The detail of an answer outside 2xx.
std::string error_detail(const HttpReply &reply) {
    const std::string text = lenient_utf8(reply.body);
    // An empty body still gives a readable detail: status 503 with reason "Service Unavailable"
    // gives "HTTP 503 Service Unavailable".
    if (text.empty()) {
        std::string t = "HTTP " + std::to_string(reply.status);
        if (!reply.reason.empty()) t += " " + reply.reason;
        return t;
    }
    // Parsed without exceptions: a body that is not JSON comes back discarded, and then the whole
    // text is the detail.
    const Json body = Json::parse(text, nullptr, false);
    if (body.is_object() && body.contains("detail")) return detail_text(body["detail"]);
    return text;
}

}  // namespace

std::string CloudReply::detail() const {
    // An ok reply has no failure text whatever its data holds; a string failure is returned
    // without JSON quotes.
    if (ok) return {};
    return data.is_string() ? data.get<std::string>() : data.dump();
}

std::string encode_cloud_query(const QueryParams &params) {
    std::string query;
    for (const auto &[name, value] : params) {
        // Empty values are dropped as absent ones are, so a filter left blank sends no "name="
        // pair at all.
        if (!value || value->empty()) continue;
        if (!query.empty()) query += '&';
        append_form_encoded(query, name);
        query += '=';
        append_form_encoded(query, *value);
    }
    return query;
}

void set_cloud_request_timeout(std::chrono::milliseconds timeout) { request_timeout_ms.store(timeout.count()); }

CloudRawReply cloud_api_request_raw(const std::string &method, const std::string &path,
                                   const std::optional<Json> &body, const std::optional<std::string> &token,
                                   const QueryParams &params) {
    HttpRequest req;
    req.method = method;
    req.url = cloud_api_base().toStdString() + path;
    // The '?' is added only when some pair survives, so a request without parameters has a bare
    // path.
    if (const std::string query = encode_cloud_query(params); !query.empty()) req.url += "?" + query;
    req.user_agent = cloud_user_agent();
    req.headers.push_back("Content-Type: application/json");
    if (token) req.headers.push_back("Authorization: Bearer " + *token);
    if (body) {
        // Dumped compactly with invalid UTF-8 replaced instead of throwing, so a body holding a
        // malformed text still goes out.
        req.json_body = body->dump(-1, ' ', false, Json::error_handler_t::replace);
        req.send_body = true;
    }
    // Read for each request, so a changed timeout applies from the next send on.
    req.timeout_ms = request_timeout_ms.load();
    req.max_body = MAX_CLOUD_REPLY;

    // Sent once: a request that timed out is reported, never repeated (it may
    // have been recorded already).
    HttpReply reply = http_send(req, request_stop);
    // A transport error or a missing status becomes the fixed "network" text whatever the cause, a
    // stop requested through CloudRequestStop included.
    if (!reply.error.empty() || reply.status == 0) return {false, {}, NETWORK_FAILURE};
    if (reply.status >= 200 && reply.status < 300) {
        // The JSON reader refuses bytes that are not UTF-8, so a body that is
        // not UTF-8 fails as a body that is not JSON does.
        return {true, std::move(reply.body), {}};
    }
    std::string detail = error_detail(reply);
    // Only a 401 whose detail is one of the dead-session texts ends the session: the session on
    // file is cleared, the notice is marked, and the caller gets SESSION_EXPIRED instead of the
    // service's text. Any other 401 keeps the session and returns its detail.
    if (reply.status == 401 && _is_dead_cloud_session_detail(detail)) {
        clear_cloud_session();
        _mark_session_expired_notice();
        return {false, {}, SESSION_EXPIRED};
    }
    return {false, {}, std::move(detail)};
}

CloudReply cloud_api_request(const std::string &method, const std::string &path, const std::optional<Json> &body,
                             const std::optional<std::string> &token, const QueryParams &params) {
    CloudRawReply raw = cloud_api_request_raw(method, path, body, token, params);
    if (!raw.ok) return {false, std::move(raw.failure)};
    // An empty 2xx body counts as success with an empty object.
    if (raw.body.empty()) return {true, Json::object()};
    Json data = Json::parse(raw.body, nullptr, false);
    // A 2xx body that does not parse, or is not UTF-8, is reported with the same "network" text as
    // a failed send.
    if (data.is_discarded()) return {false, NETWORK_FAILURE};
    return {true, std::move(data)};
}

bool _is_dead_cloud_session_detail(const std::optional<std::string> &detail) {
    if (!detail) return false;
    // Matched after trimming and lowercasing, so "User no longer exists " counts, but only these
    // three texts do; any other wording stays an ordinary error.
    const std::string d = lower_trimmed(*detail);
    return d == "user no longer exists" || d == "invalid or expired session token" ||
           d == "missing or malformed authorization header";
}

void _mark_session_expired_notice() { pending_session_expired_notice.store(true); }

// exchange reads and clears in one step, so two threads consuming at once cannot both see true.
bool consume_session_expired_notice() { return pending_session_expired_notice.exchange(false); }

bool session_expired_notice_pending() { return pending_session_expired_notice.load(); }

void _cloud_raise(const std::string &detail, const std::string &prefix) {
    // Both the marker that cloud_api_request_raw returns after a dead-session 401 and a raw
    // dead-session text raise CloudSessionExpired with the interface-language message; anything
    // else is a StoreError, e.g. prefix "Cannot add debt" with detail "network" gives "Cannot add
    // debt: network".
    if (detail == SESSION_EXPIRED || _is_dead_cloud_session_detail(detail))
        throw CloudSessionExpired(session_expired_text());
    throw StoreError(prefix + ": " + detail);
}

std::string probe_cloud_session() {
    const auto session = load_cloud_session();
    if (!session) return "none";
    // A dead-session 401 here clears the session file during this very call.
    const CloudReply r = cloud_api_request("GET", "/api/me", std::nullopt, session->token);
    if (r.ok) return "ok";
    // The second load catches a session cleared while the request ran, even when the detail was
    // not SESSION_EXPIRED; any other failure, "network" included, is "error".
    if (r.detail() == SESSION_EXPIRED || !load_cloud_session()) return "expired";
    return "error";
}

CloudReply cloud_login(const std::string &email, const std::string &password) {
    Json body = Json::object();
    // The email is trimmed and lowercased before sending; the password goes exactly as typed.
    body["email"] = lower_trimmed(email);
    body["password"] = password;
    return cloud_api_request("POST", "/api/login", body);
}

CloudReply cloud_change_password(const std::string &token, const std::string &current_password,
                                 const std::string &new_password) {
    Json body = Json::object();
    body["current_password"] = current_password;
    body["new_password"] = new_password;
    return cloud_api_request("POST", "/api/change-password", body, token);
}

CloudReply cloud_migrate_status(const std::string &token) {
    return cloud_api_request("GET", "/api/migrate/status", std::nullopt, token);
}

CloudReply cloud_migrate_upload(const std::string &token, const std::optional<Json> &document) {
    // A given document is uploaded as is, in either store mode.
    if (document) return cloud_api_request("POST", "/api/migrate", *document, token);
    // The document is the local ledger; in cloud mode the store reads the
    // account instead, so there is nothing local to upload.
    if (store_is_cloud_mode()) throw StoreError("cloud_migrate_upload requires local mode to export");
    return cloud_api_request("POST", "/api/migrate", build_cloud_sync_export(), token);
}

// Installs the new token and keeps the thread's previous one, so guards nest: an inner guard's
// destructor restores the outer guard's token.
CloudRequestStop::CloudRequestStop(std::stop_token stop) : m_previous(std::exchange(request_stop, std::move(stop))) {}

// Must run on the thread that built the guard, since request_stop is per thread.
CloudRequestStop::~CloudRequestStop() { request_stop = std::move(m_previous); }

}  // namespace korvi
