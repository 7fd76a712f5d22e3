#pragma once
// Calendar dates in their two text forms: stored (YYYY-MM-DD) and shown or
// typed (DD/MM/YYYY). Pure functions, no clock and no time zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/text.h"

namespace korvi {

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const CivilDate &) const = default;
};

struct Timestamp {
    CivilDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);
bool is_valid_date(int year, int month, int day);

// Accepts DD/MM/YYYY then YYYY-MM-DD (one- or two-digit day and month, four-digit
// year), after trimming and cutting any time part at the first blank or 'T'.
std::optional<CivilDate> parse_app_date(std::optional<std::string_view> value);

std::string format_iso(const CivilDate &d);      // YYYY-MM-DD
std::string format_display(const CivilDate &d);  // DD/MM/YYYY
std::string format_month_key(const CivilDate &d);  // YYYY-MM

std::optional<std::string> normalize_date_to_iso(std::optional<std::string_view> value);
inline std::optional<std::string> to_iso_date(std::optional<std::string_view> value) {
    return normalize_date_to_iso(value);
}
// Both return the input unchanged when it does not parse.
std::string to_cloud_date(std::string_view value);
std::string to_display_date(std::string_view value);

// Strict "YYYY-MM-DD HH:MM:SS" (after trimming); anything else is no value.
std::optional<Timestamp> parse_timestamp(std::string_view value);
std::string format_timestamp(const Timestamp &t);

// "2:30 PM": 12-hour hour without leading zero, two-digit minute.
std::string format_clock_12h(int hour, int minute);

// Month key of the month before the one that holds `today`.
std::string previous_month_key(const CivilDate &today);

// Whole months completed from start to end: a month counts once the same day
// of the month is reached. Never negative.
int months_between(const CivilDate &start, const CivilDate &end);

// A stored date "YYYY-MM-DD" as the number YYYYMMDD (ordered as the text
// is), or -1 for any other text.
std::int32_t packed_day(std::string_view date);

}  // namespace korvi
