#pragma once
// The service's clock, in UTC. Tests and demos may fix it from the command line.

#include <cstdint>
#include <optional>
#include <string>

namespace korvi::cloud {

std::int64_t now_unix();
std::string now_utc_timestamp();  // YYYY-MM-DD HH:MM:SS
std::string today_utc_iso();      // YYYY-MM-DD

// Fixes the clock at "YYYY-MM-DD" (midnight) or "YYYY-MM-DD HH:MM:SS"; false
// when the text is neither.
bool fix_clock(const std::string &when);

std::string unix_to_timestamp(std::int64_t t);

}  // namespace korvi::cloud
