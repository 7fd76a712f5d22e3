#include "server/http_message.h"

namespace korvi::cloud {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
        else return false;
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr std::uint32_t MIN[] = {0, 0x80, 0x800, 0x10000};
        if (cp < MIN[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

bool url_decode(std::string_view in, std::string &out) {
    auto hex = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char ch = in[i];
        if (ch == '+') {
            out.push_back(' ');
        } else if (ch == '%') {
            if (i + 2 >= in.size()) return false;
            int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(ch);
        }
    }
    return true;
}

std::string HttpRequest::header(std::string_view name) const {
    for (auto &[k, v] : headers)
        if (iequals(k, name)) return v;
    return {};
}

bool HttpRequest::has_param(std::string_view name) const {
    for (auto &[k, v] : query)
        if (k == name) return true;
    return false;
}

std::string HttpRequest::param(std::string_view name) const {
    for (auto &[k, v] : query)
        if (k == name) return v;
    return {};
}

void HttpRequest::set_target(std::string t) {
    target = std::move(t);
    query.clear();
    query_valid = true;
    size_t q = target.find('?');
    path = target.substr(0, q);
    if (q == std::string::npos) return;
    std::string_view rest(target);
    rest.remove_prefix(q + 1);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string name, value;
            bool ok = url_decode(pair.substr(0, eq), name);
            if (eq != std::string_view::npos) ok = url_decode(pair.substr(eq + 1), value) && ok;
            if (!ok || !valid_utf8(name) || !valid_utf8(value) || name.find('\0') != std::string::npos ||
                value.find('\0') != std::string::npos)
                query_valid = false;
            query.emplace_back(std::move(name), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
}

void HttpResponse::set_header(std::string name, std::string value) {
    for (auto &[k, v] : headers)
        if (iequals(k, name)) {
            v = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

}  // namespace korvi::cloud
