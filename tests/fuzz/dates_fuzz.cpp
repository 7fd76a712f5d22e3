// The date parser and its two written forms: whatever is typed, a date that
// parses is a real calendar date and reads back to itself in either form.
#include <cstdint>

#include "store/dates.h"
#include "tests/fuzz/fuzz_input.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    const std::string_view in(reinterpret_cast<const char *>(data), size);

    if (auto d = parse_app_date(in)) {
        KORVI_FUZZ_EXPECT(is_valid_date(d->year, d->month, d->day), in);
        const std::string iso = format_iso(*d);
        KORVI_FUZZ_EXPECT(parse_app_date(iso) == d, in);
        KORVI_FUZZ_EXPECT(parse_app_date(format_display(*d)) == d, in);
        KORVI_FUZZ_EXPECT(normalize_date_to_iso(in) == iso, in);
        // The service and the table both take the written form.
        KORVI_FUZZ_EXPECT(to_cloud_date(in) == format_display(*d), in);
        KORVI_FUZZ_EXPECT(to_display_date(in) == format_display(*d), in);
        KORVI_FUZZ_EXPECT(format_month_key(*d) == iso.substr(0, 7), in);
        const CivilDate first{2000, 1, 1};
        KORVI_FUZZ_EXPECT(months_between(first, *d) >= 0 && months_between(*d, first) >= 0, in);
        if (d->year > 1) KORVI_FUZZ_EXPECT(parse_app_date(previous_month_key(*d) + "-01").has_value(), in);
    } else {
        KORVI_FUZZ_EXPECT(!normalize_date_to_iso(in), in);
        KORVI_FUZZ_EXPECT(to_cloud_date(in) == in && to_display_date(in) == in, in);
    }

    if (auto t = parse_timestamp(in)) {
        KORVI_FUZZ_EXPECT(is_valid_date(t->date.year, t->date.month, t->date.day), in);
        const std::string text = format_timestamp(*t);
        auto again = parse_timestamp(text);
        KORVI_FUZZ_EXPECT(again && format_timestamp(*again) == text, in);
        KORVI_FUZZ_EXPECT(!format_clock_12h(t->hour, t->minute).empty(), in);
    }
    return 0;
}
