/*
 * Holds one process-wide clock behind a mutex. clock() creates a SystemClock when none is set,
 * set_clock replaces it, and the today and now helpers read whichever clock is current.
 */
#include "store/clock.h"

#include <mutex>

namespace korvi {

namespace {
std::mutex clock_mutex;
std::shared_ptr<const Clock> current_clock;
}  // namespace

std::shared_ptr<const Clock> clock() {
    std::lock_guard lock(clock_mutex);
    // This also covers set_clock(nullptr).
    if (!current_clock) current_clock = std::make_shared<SystemClock>();
    // Returns a shared copy, so a caller keeps a replaced clock alive.
    return current_clock;
}

void set_clock(std::shared_ptr<Clock> c) {
    std::lock_guard lock(clock_mutex);
    current_clock = std::move(c);
}

QDate today() { return clock()->now().date(); }

std::string today_iso() { return today().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

std::string now_timestamp() {
    return clock()->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace korvi
