#include "server/json_writer.h"

#include <charconv>
#include <cmath>

namespace korvi::cloud {

void append_json_string(std::string &out, std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    size_t plain_from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch >= 0x20 && ch != '"' && ch != '\\') continue;
        out.append(s.data() + plain_from, i - plain_from);
        plain_from = i + 1;
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out.push_back(HEX[ch >> 4]);
            out.push_back(HEX[ch & 15]);
        }
    }
    out.append(s.data() + plain_from, s.size() - plain_from);
    out.push_back('"');
}

void append_json_number(std::string &out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[40];
    // Whole amounts read as "5000.0", like the JSON library writes them.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        out.append(buf, res.ptr);
        out += ".0";
        return;
    }
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_json_opt_string(std::string &out, const std::optional<std::string> &s) {
    if (s)
        append_json_string(out, *s);
    else
        out += "null";
}

}  // namespace korvi::cloud
