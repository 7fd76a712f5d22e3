// The amount, rate, budget and interest fields: whatever is typed, a value
// that is read is finite, and the written forms of any value never break.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "store/form_input.h"
#include "store/money.h"
#include "tests/fuzz/fuzz_input.h"

using namespace korvi;

namespace {

void write_forms(double v, std::string_view in) {
    KORVI_FUZZ_EXPECT(!format_amount(v).empty(), in);
    (void)lakh_text(v);
    if (std::isfinite(v)) (void)plain_number_text(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    const std::string_view in(reinterpret_cast<const char *>(data), size);

    if (auto n = parse_number(in)) {
        KORVI_FUZZ_EXPECT(std::isfinite(*n), in);
        write_forms(*n, in);
        // An amount field reads every plain number the same way.
        auto a = parse_amount(in);
        KORVI_FUZZ_EXPECT(a && *a == *n, in);
    }
    if (auto a = parse_amount(in)) {
        KORVI_FUZZ_EXPECT(std::isfinite(*a), in);
        write_forms(*a, in);
    }
    if (auto b = parse_budget_limit(in)) KORVI_FUZZ_EXPECT(std::isfinite(*b), in);
    if (auto r = parse_interest_rate(in)) KORVI_FUZZ_EXPECT(std::isfinite(*r), in);

    // Any eight bytes as a double, including NaN, infinities and the extremes.
    if (size >= sizeof(double)) {
        double v = 0;
        std::memcpy(&v, data, sizeof v);
        write_forms(v, in);
        Rates rates;
        (void)rates.to_ks(v, std::string(in.substr(sizeof v)));
    }
    return 0;
}
