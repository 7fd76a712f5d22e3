/*
 * Turns text typed into the management windows into numbers, using parse_number, and writes stored
 * numbers back as text with std::to_chars.
 */
#include "store/form_input.h"

#include <charconv>

#include "store/money.h"
#include "store/text.h"

namespace korvi {

std::optional<double> parse_budget_limit(std::string_view text) {
    auto v = parse_number(text);
    if (!v || *v < 0) return std::nullopt;
    return *v + 0.0;  // -0 becomes 0
}

std::optional<double> parse_interest_rate(std::string_view text) {
    if (trim(text).empty()) return 0.0;
    return parse_number(text);
}

std::string plain_number_text(double value) {
    // Fixed notation: the shortest form alone would write 100000 as "1e+05".
    char buf[400];
    // Adding 0.0 turns -0 into 0, so "-0" is never written.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value + 0.0, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace korvi
