/*
 * Sends the daily usage ping from a worker thread. start_heartbeat runs send_heartbeat, which
 * wraps run so that no exception escapes. run opens its own database connection and stops early
 * when the usage setting is "0" or today is already recorded. Otherwise it reads or creates the
 * device id and POSTs it with the version, codename and OS. A run counts as sent only when a 2xx
 * reply is followed by a successful write of today's date. Between failed attempts it waits
 * through opt.wait, and a stop request at any point gives cancelled.
 */
#include "cloud/heartbeat.h"

#include <QUuid>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "cloud/http_client.h"
#include "store/clock.h"
#include "store/db.h"

namespace korvi {

namespace {

std::optional<std::string> read_setting(Db &db, const char *key) {
    auto st = db.prepare("SELECT value FROM settings WHERE key = ?");
    st.bind(1, key);
    if (st.step()) return st.text(0);
    return std::nullopt;
}

void write_setting(Db &db, const char *key, const std::string &value) {
    db.prepare("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind_all(key, value)
        .run();
}

// The stored id, or a new random (version 4) UUID without dashes, stored once.
std::string load_or_create_device_id(Db &db) {
    if (auto id = read_setting(db, "device_id")) return *id;
    // The Id128 form is 32 hex digits with no braces or dashes.
    const std::string fresh = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    db.prepare("INSERT OR IGNORE INTO settings (key, value) VALUES ('device_id', ?)").bind(1, fresh).run();
    // INSERT OR IGNORE followed by a second read means that an id already stored by then is
    // returned instead of fresh.
    return read_setting(db, "device_id").value_or(fresh);
}

HeartbeatResult run(const HeartbeatOptions &opt, std::stop_token stop) {
    const std::string today = today_iso();
    Db db;  // its own connection, closed whatever happens
    // Only the exact value "0" switches the ping off. An absent row or any other value lets it
    // run.
    if (read_setting(db, USAGE_PING_SETTING) == std::optional<std::string>("0")) return HeartbeatResult::switched_off;
    if (read_setting(db, "last_heartbeat_date") == std::optional<std::string>(today))
        return HeartbeatResult::already_sent_today;
    const std::string id = load_or_create_device_id(db);

    HttpRequest req;
    req.method = "POST";
    req.url = opt.url;
    req.user_agent = korvi_user_agent(opt.version);
    req.timeout_ms = opt.timeout_ms;
    req.json_body = nlohmann::ordered_json{
        {"device_id", id}, {"version", opt.version}, {"codename", opt.codename}, {"os", opt.os}}.dump();
    for (int attempt = 0; attempt < opt.max_attempts; ++attempt) {
        const HttpReply reply = http_send(req, stop);
        if (reply.cancelled || stop.stop_requested()) return HeartbeatResult::cancelled;
        if (reply.ok()) {
            try {
                write_setting(db, "last_heartbeat_date", today);
                return HeartbeatResult::sent;
            } catch (const DbError &) {
                // A date that could not be stored counts as a failed attempt.
            }
        }
        // After each failed attempt except the last, it waits base_delay * 2^attempt. With the
        // defaults that is 1000 ms and then 2000 ms across three attempts. A wait cut short by a
        // stop request returns cancelled.
        if (attempt + 1 < opt.max_attempts && !opt.wait(opt.base_delay * (1 << attempt), stop))
            return HeartbeatResult::cancelled;
    }
    return HeartbeatResult::failed;
}

}  // namespace

bool wait_unless_stopped(std::chrono::milliseconds delay, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is always false, so the wait ends only on timeout or when stop is requested,
    // which the stop_token overload wakes. The local mutex and condition variable exist only to
    // make this sleep interruptible.
    cv.wait_for(lock, stop, delay, [] { return false; });
    return !stop.stop_requested();
}

HeartbeatResult send_heartbeat(const HeartbeatOptions &options, std::stop_token stop) {
    try {
        return run(options, stop);
    } catch (...) {
        return HeartbeatResult::failed;  // never shown, never logged
    }
}

std::jthread start_heartbeat(HeartbeatOptions options) {
    return std::jthread([options = std::move(options)](std::stop_token stop) { send_heartbeat(options, stop); });
}

}  // namespace korvi
