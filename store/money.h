#pragma once
// Currencies, conversion to kyat and the written form of amounts. Pure.

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace korvi {

struct CurrencyRate {
    const char *code;
    const char *setting_key;
    const char *default_rate;
};

// Foreign currencies: setting key and default kyat per unit.
inline constexpr std::array<CurrencyRate, 3> CURRENCY_RATES = {{
    {"THB", "thb_rate", "85"},
    {"SGD", "sgd_rate", "3300"},
    {"USD", "usd_rate", "4400"},
}};

// The list offered to the user, in this order.
inline constexpr std::array<const char *, 4> CURRENCIES = {"Ks", "THB", "SGD", "USD"};

bool is_rate_setting_key(std::string_view key);
const CurrencyRate *foreign_currency(std::string_view code);

// A snapshot of the three rates in force. Anything not foreign converts at 1.
struct Rates {
    double thb = 85;
    double sgd = 3300;
    double usd = 4400;

    bool operator==(const Rates &) const = default;

    double rate(std::string_view code) const;
    double to_ks(double amount, const std::optional<std::string> &currency) const {
        return currency ? amount * rate(*currency) : amount;
    }
};

// The largest magnitude an amount, rate, budget or debt figure may have: a
// double holds every whole kyat up to here exactly, and sums of many such
// values stay finite.
inline constexpr double MAX_LEDGER_AMOUNT = 1e15;
inline bool within_ledger_limit(double value) { return std::isfinite(value) && std::fabs(value) <= MAX_LEDGER_AMOUNT; }

// Parses a rate or amount typed by the user ("4,400" is not a number; " 4400 " is).
std::optional<double> parse_number(std::string_view text);

// One lakh (သိန်း): a hundred thousand kyat, the unit large sums are spoken in.
inline constexpr double LAKH = 100000;

// What an amount field reads: a number as parse_number reads it, or a number
// of lakh ("5 lakh", "5 သိန်း", "၅ သိန်း" are 500,000).
std::optional<double> parse_amount(std::string_view text);

// "≈ ၁၀.၂၈ သိန်း" for 1,028,000: the figure in lakh to two places (trailing
// zero dropped), in Myanmar digits; empty below one lakh.
std::string lakh_text(double value);

// Whole units, half to even, a comma every three digits: 12500.5 -> "12,500".
// Every finite value is written in full (amounts beyond the ledger's limit
// can still come from old data or the cloud). A sum that overflowed is "∞" or
// "-∞", and a figure that is not a number "—", never "0".
std::string format_amount(double value);

}  // namespace korvi
