#pragma once
// What the management windows accept as typed, before any store operation
// sees it. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace korvi {

// A monthly budget limit: a plain number (blanks around it allowed), 0 or
// more; "-0" is 0. No value for anything else.
std::optional<double> parse_budget_limit(std::string_view text);

// An optional interest rate: empty (or blank) means 0; no value when the
// text is not a number. The sign is left to the caller.
std::optional<double> parse_interest_rate(std::string_view text);

// An amount or rate as stored, in its shortest exact form: whole numbers
// without decimals (1234567), others as few digits as read back the same (2.5).
std::string plain_number_text(double value);

}  // namespace korvi
