#include "store/money.h"

#include <cmath>
#include <cstdlib>

#include "store/dates.h"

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
    std::string s = trim(text);
    if (s.empty()) return std::nullopt;
    // strtod also takes hex, inf and nan; a typed amount is plain decimal.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string format_amount(double value) {
    double r = std::nearbyint(value);  // default rounding mode: half to even
    if (r == 0 || !std::isfinite(r)) return "0";
    bool neg = r < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
    std::string digits = buf, out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return neg ? "-" + out : out;
}

}  // namespace korvi
