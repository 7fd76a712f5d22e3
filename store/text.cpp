#include "store/text.h"

namespace korvi {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the well-formed sequence of `len` bytes at `p`, or
// nothing when the bytes are not one (overlong forms included: C0 A0 is not
// a space).
char32_t decode(const unsigned char *p, size_t len) {
    char32_t c = 0;
    if (len == 2 && (p[0] & 0xE0) == 0xC0 && is_continuation(p[1])) {
        c = static_cast<char32_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
        return c >= 0x80 ? c : 0;
    }
    if (len == 3 && (p[0] & 0xF0) == 0xE0 && is_continuation(p[1]) && is_continuation(p[2])) {
        c = static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        return c >= 0x800 ? c : 0;
    }
    return 0;
}

// Length of the white-space character that starts at s[i], or 0. Every
// white-space character above ASCII takes two or three bytes.
size_t space_at_start(std::string_view s, size_t i) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data()) + i;
    const size_t left = s.size() - i;
    if (p[0] < 0x80) return is_white_space(p[0]) ? 1 : 0;
    for (size_t len : {size_t{2}, size_t{3}})
        if (len <= left && is_white_space(decode(p, len))) return len;
    return 0;
}

// Length of the white-space character that ends just before s[e], or 0.
size_t space_at_end(std::string_view s, size_t e) {
    const auto *data = reinterpret_cast<const unsigned char *>(s.data());
    if (data[e - 1] < 0x80) return is_white_space(data[e - 1]) ? 1 : 0;
    for (size_t len : {size_t{2}, size_t{3}})
        if (len <= e && is_white_space(decode(data + e - len, len))) return len;
    return 0;
}

}  // namespace

bool is_white_space(char32_t c) {
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return true;
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e) {
        size_t n = space_at_start(s.substr(0, e), b);
        if (n == 0) break;
        b += n;
    }
    while (e > b) {
        size_t n = space_at_end(s.substr(b), e - b);
        if (n == 0) break;
        e -= n;
    }
    return std::string(s.substr(b, e - b));
}

std::string ascii_digits(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // U+1040..U+1049 is E1 81 80..89 in UTF-8.
        if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE1 && static_cast<unsigned char>(s[i + 1]) == 0x81) {
            const auto last = static_cast<unsigned char>(s[i + 2]);
            if (last >= 0x80 && last <= 0x89) {
                out += static_cast<char>('0' + (last - 0x80));
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string myanmar_digits(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            out += "\xE1\x81";
            out += static_cast<char>(0x80 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace korvi
