/*
 * Supplies the current time in UTC. now_unix reads the system clock unless fix_clock has pinned a
 * second, and every other function here derives from now_unix, so fixing the clock also fixes the
 * timestamps and dates.
 */
#include "server/service_clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "store/dates.h"

namespace korvi::cloud {

namespace {
std::atomic<bool> g_fixed{false};
std::atomic<std::int64_t> g_fixed_at{0};
}  // namespace

std::int64_t now_unix() {
    if (g_fixed.load()) return g_fixed_at.load();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string unix_to_timestamp(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return format_timestamp(Timestamp{{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::string now_utc_timestamp() { return unix_to_timestamp(now_unix()); }
std::string today_utc_iso() { return now_utc_timestamp().substr(0, 10); }

bool fix_clock(const std::string &when) {
    std::optional<Timestamp> ts = parse_timestamp(when);
    if (!ts) {
        // A bare date counts only when it has 10 characters and formats back to exactly the same
        // text, so other spellings that parse_app_date accepts are refused.
        auto d = when.size() == 10 ? parse_app_date(when) : std::nullopt;
        if (!d || format_iso(*d) != when) return false;
        ts = Timestamp{*d, 0, 0, 0};
    }
    std::tm tm{};
    tm.tm_year = ts->date.year - 1900;
    tm.tm_mon = ts->date.month - 1;
    tm.tm_mday = ts->date.day;
    tm.tm_hour = ts->hour;
    tm.tm_min = ts->minute;
    tm.tm_sec = ts->second;
    // timegm reads `tm` as UTC. The value is stored before the flag is set, so a reader that sees
    // g_fixed as true also sees the fixed second.
    g_fixed_at = static_cast<std::int64_t>(timegm(&tm));
    g_fixed = true;
    return true;
}

}  // namespace korvi::cloud
