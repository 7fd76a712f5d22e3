/*
 * Turns typed text into kyat figures and writes figures back as text. parse_number takes one
 * trimmed value whose digits have gone through ascii_digits and accepts only plain decimal
 * characters. parse_amount first strips a trailing lakh word, Myanmar or English, and scales the
 * rest by LAKH. format_amount writes whole units with thousands separators, and lakh_text reuses
 * it for the whole-lakh part. Rates::rate looks up a currency code in the caller's rate snapshot.
 */
#include "store/money.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "store/dates.h"
#include "store/text.h"

namespace korvi {

bool is_rate_setting_key(std::string_view key) {
    for (const auto &c : CURRENCY_RATES)
        if (key == c.setting_key) return true;
    return false;
}

const CurrencyRate *foreign_currency(std::string_view code) {
    for (const auto &c : CURRENCY_RATES)
        if (code == c.code) return &c;
    return nullptr;
}

double Rates::rate(std::string_view code) const {
    if (code == "THB") return thb;
    if (code == "SGD") return sgd;
    if (code == "USD") return usd;
    return 1.0;
}

std::optional<double> parse_number(std::string_view text) {
    std::string s = trim(ascii_digits(text));
    if (s.empty()) return std::nullopt;
    // strtod also takes hex, inf and nan; a typed amount is plain decimal.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The end check rejects text strtod stops short on, such as "1.2.3". The isfinite check
    // rejects "1e999", which overflows to infinity.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> parse_amount(std::string_view text) {
    std::string s = trim(text);
    static constexpr std::string_view myanmar_lakh = "\u101E\u102D\u1014\u103A\u1038";  // သိန်း
    bool lakh = false;
    if (s.size() >= myanmar_lakh.size() && std::string_view(s).substr(s.size() - myanmar_lakh.size()) == myanmar_lakh) {
        s.resize(s.size() - myanmar_lakh.size());
        lakh = true;
    } else if (s.size() >= 4) {
        std::string tail = s.substr(s.size() - 4);
        for (char &c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == "lakh") {
            s.resize(s.size() - 4);
            lakh = true;
        }
    }
    if (lakh && trim(s).empty()) return std::nullopt;  // the word alone is no amount
    auto v = parse_number(s);
    if (!v || !lakh) return v;
    // For example, "2.5 lakh" gives 2.5 * 100000 = 250000. A large enough number overflows to
    // infinity, which the next line refuses.
    const double total = *v * LAKH;
    if (!std::isfinite(total)) return std::nullopt;
    return total;
}

std::string lakh_text(double value) {
    if (!std::isfinite(value) || std::fabs(value) < LAKH) return {};
    // Hundredths of a lakh are whole thousands of kyat: round those, half to even.
    const double thousands = std::nearbyint(value / 1000);
    const double whole = std::trunc(thousands / 100);
    // fmod is exact; thousands - whole * 100 is not once the figure is past
    // 2^53 and could land far outside 0..99.
    const auto cents = static_cast<int>(std::fmod(std::fabs(thousands), 100));
    std::string number = format_amount(whole);
    if (cents) {
        // cents is nonzero here, so dropping one trailing zero never leaves frac empty.
        std::string frac{static_cast<char>('0' + cents / 10), static_cast<char>('0' + cents % 10)};
        if (frac.back() == '0') frac.pop_back();
        number += "." + frac;
    }
    return "\u2248 " + myanmar_digits(number) + " \u101E\u102D\u1014\u103A\u1038";
}

std::string format_amount(double value) {
    if (std::isnan(value)) return "\u2014";
    if (std::isinf(value)) return value < 0 ? "-\u221e" : "\u221e";
    // Half to even means 2.5 gives 2 and 3.5 gives 4. The zero test below also catches -0.4, which
    // rounds to -0, so "-0" is never written.
    double r = std::nearbyint(value);  // default rounding mode: half to even
    if (r == 0) return "0";
    // Every digit of the exact value: the largest double has 309.
    char buf[std::numeric_limits<double>::max_exponent10 + 2];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(r), std::chars_format::fixed, 0);
    const std::string_view digits(buf, ec == std::errc() ? static_cast<size_t>(end - buf) : 0);
    std::string out = r < 0 ? "-" : "";
    out.reserve(out.size() + digits.size() + digits.size() / 3);
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        // left counts the digits still to come, and a comma goes in when it is a multiple of
        // three. For 1234567, commas follow the '1' (left 6) and the '4' (left 3): "1,234,567".
        const size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

}  // namespace korvi
