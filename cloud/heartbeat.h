#pragma once
// The daily usage ping: once per local day, a random device id, the version,
// the codename and the operating system, POSTed to the download server. It
// runs on a thread of its own with a database connection of its own, every
// failure is silent, and a stop request (the program's exit) ends it at once.
// The setting usage_ping = "0" switches it off entirely.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

namespace korvi {

inline constexpr const char *USAGE_PING_SETTING = "usage_ping";  // "0": off; absent or "1": on

// Sleeps `delay` unless `stop` is requested first; false when cut short.
bool wait_unless_stopped(std::chrono::milliseconds delay, std::stop_token stop);

struct HeartbeatOptions {
    std::string url{};       // heartbeat_url()
    std::string version{};   // APP_VERSION, also in the User-Agent
    std::string codename{};  // APP_CODENAME
    std::string os{};        // the system's name and release, "Windows 10"
    long timeout_ms = 5000;  // NETWORK_TIMEOUT_HEARTBEAT, per attempt
    int max_attempts = 3;    // HEARTBEAT_MAX_RETRIES
    std::chrono::milliseconds base_delay{1000};  // HEARTBEAT_RETRY_BASE_DELAY, doubled after each failure
    // The wait between attempts (tests record it instead of sleeping).
    std::function<bool(std::chrono::milliseconds, std::stop_token)> wait = wait_unless_stopped;
};

enum class HeartbeatResult { sent, already_sent_today, switched_off, failed, cancelled };

// One run, as at program start: nothing when switched off or already sent
// today ("today" from the Clock); otherwise the device id (created once), then
// up to max_attempts POSTs, base_delay * 2^attempt apart; only a 2xx answer
// stores today in last_heartbeat_date. Never throws.
HeartbeatResult send_heartbeat(const HeartbeatOptions &options, std::stop_token stop = {});

// send_heartbeat on a new thread. Destroying the returned thread stops the run
// and joins it without waiting for the network.
std::jthread start_heartbeat(HeartbeatOptions options);

}  // namespace korvi
