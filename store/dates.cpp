/*
 * Parses and formats calendar dates and timestamps without sprintf. Parsing splits the text into
 * fields, reads strict digit runs and checks them as a real Gregorian date. Formatting zero-pads
 * each field. Fixed-width helpers give month keys, 12-hour clock text, month counts and a YYYYMMDD
 * number for sorting.
 */
#include "store/dates.h"

#include <charconv>

namespace korvi {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of `min`..`max` ASCII digits; fails on anything else.
std::optional<int> read_number(std::string_view s, size_t min, size_t max) {
    // The length is checked first, so the callers' maximum of 4 digits keeps v far from int
    // overflow.
    if (s.size() < min || s.size() > max) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Splits `s` at exactly two `sep` characters into three fields.
bool split3(std::string_view s, char sep, std::string_view out[3]) {
    size_t a = s.find(sep);
    if (a == std::string_view::npos) return false;
    size_t b = s.find(sep, a + 1);
    // Only exactly two separators are accepted, so "1/2/3/4" is rejected.
    if (b == std::string_view::npos || s.find(sep, b + 1) != std::string_view::npos) return false;
    out[0] = s.substr(0, a);
    out[1] = s.substr(a + 1, b - a - 1);
    out[2] = s.substr(b + 1);
    return true;
}

std::optional<CivilDate> make_date(std::optional<int> y, std::optional<int> m, std::optional<int> d) {
    if (!y || !m || !d || *y < 1 || !is_valid_date(*y, *m, *d)) return std::nullopt;
    return CivilDate{*y, *m, *d};
}

// Zero-padded to `width` digits, like "%0*d" (dates are formatted per row of
// every page, so no printf here).
std::string padded(int v, int width) {
    char buf[16];
    // The magnitude is computed in long long, so negating INT_MIN cannot overflow.
    const long long magnitude = v < 0 ? -static_cast<long long>(v) : v;
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    std::string out(v < 0 ? 1 : 0, '-');
    const int digits = static_cast<int>(res.ptr - buf);
    // padded(7, 2) gives "07". For padded(-5, 3) the sign takes one place: "-" plus 1 zero plus
    // "5" gives "-05".
    if (digits < width - static_cast<int>(out.size())) out.append(width - out.size() - digits, '0');
    out.append(buf, res.ptr);
    return out;
}

std::string two(int v) { return padded(v, 2); }
std::string four(int v) { return padded(v, 4); }

}  // namespace

// 1900 is not a leap year, but 2000 is.
bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gives 0 days, so is_valid_date fails for any day.
    if (m < 1 || m > 12) return 0;
    return m == 2 && is_leap_year(y) ? 29 : days[m - 1];
}

bool is_valid_date(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

std::optional<CivilDate> parse_app_date(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    std::string text = trim(ascii_digits(*value));
    if (text.empty()) return std::nullopt;
    std::string_view s = text;
    // "2024-03-05 10:00" and "2024-03-05T10:00" both become "2024-03-05".
    s = s.substr(0, s.find(' '));
    s = s.substr(0, s.find('T'));

    std::string_view f[3];
    // The slash form is day/month/year: "5/3/2024" becomes 2024-03-05. A field that fails falls
    // through to the dash form.
    if (split3(s, '/', f)) {
        if (auto d = make_date(read_number(f[2], 4, 4), read_number(f[1], 1, 2), read_number(f[0], 1, 2))) return d;
    }
    if (split3(s, '-', f)) {
        if (auto d = make_date(read_number(f[0], 4, 4), read_number(f[1], 1, 2), read_number(f[2], 1, 2))) return d;
    }
    return std::nullopt;
}

std::string format_iso(const CivilDate &d) { return four(d.year) + "-" + two(d.month) + "-" + two(d.day); }
std::string format_display(const CivilDate &d) { return two(d.day) + "/" + two(d.month) + "/" + four(d.year); }
std::string format_month_key(const CivilDate &d) { return four(d.year) + "-" + two(d.month); }

std::optional<std::string> normalize_date_to_iso(std::optional<std::string_view> value) {
    if (auto d = parse_app_date(value)) return format_iso(*d);
    return std::nullopt;
}

std::string to_cloud_date(std::string_view value) {
    if (auto d = parse_app_date(value)) return format_display(*d);
    // Unparseable text is passed through unchanged rather than dropped.
    return std::string(value);
}

std::string to_display_date(std::string_view value) { return to_cloud_date(value); }

std::optional<Timestamp> parse_timestamp(std::string_view value) {
    std::string text = trim(value);
    // Fixed shape: 0000-00-00 00:00:00
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    std::string_view s = text;
    auto y = read_number(s.substr(0, 4), 4, 4), mo = read_number(s.substr(5, 2), 2, 2),
         d = read_number(s.substr(8, 2), 2, 2), h = read_number(s.substr(11, 2), 2, 2),
         mi = read_number(s.substr(14, 2), 2, 2), se = read_number(s.substr(17, 2), 2, 2);
    auto date = make_date(y, mo, d);
    // Seconds are accepted up to 61.
    if (!date || !h || !mi || !se || *h > 23 || *mi > 59 || *se > 61) return std::nullopt;
    return Timestamp{*date, *h, *mi, *se};
}

std::string format_timestamp(const Timestamp &t) {
    return format_iso(t.date) + " " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

std::string format_clock_12h(int hour, int minute) {
    // Hour 0 gives "12:05 AM", hour 12 gives "12:05 PM" and hour 13 gives "1:05 PM".
    int h12 = hour % 12;
    if (h12 == 0) h12 = 12;
    return std::to_string(h12) + ":" + two(minute) + (hour < 12 ? " AM" : " PM");
}

std::string previous_month_key(const CivilDate &today) {
    CivilDate d{today.year, today.month - 1, 1};
    // January wraps to December of the year before: 2024-01-15 gives "2023-12".
    if (d.month == 0) {
        d.month = 12;
        --d.year;
    }
    return format_month_key(d);
}

int months_between(const CivilDate &start, const CivilDate &end) {
    int months = (end.year - start.year) * 12 + (end.month - start.month);
    // A month is not yet complete before its day is reached: Jan 31 to Feb 28 gives 1 - 1 = 0.
    if (end.day < start.day) --months;
    return months < 0 ? 0 : months;
}

std::int32_t packed_day(std::string_view d) {
    // Only the fixed 10-character shape is read. "2024-03-05" gives 20240305, and numbers compare
    // in the same order as the text.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return -1;
    std::int32_t v = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (d[i] < '0' || d[i] > '9') return -1;
        v = v * 10 + (d[i] - '0');
    }
    return v;
}

}  // namespace korvi
