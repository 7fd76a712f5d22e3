/*
 * Provides SqlResult accessors that read any stored value as the type the caller asks for. NULL
 * reads as 0 or an empty string, while the opt_ variants return nullopt for NULL.
 */
#include "server/sql.h"

#include <charconv>

namespace korvi::cloud {

std::int64_t SqlResult::integer(size_t r, size_t c) const {
    const SqlValue &v = rows[r][c];
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    // A real value is truncated toward zero: 2.9 gives 2, and -2.9 gives -2.
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (auto s = std::get_if<std::string>(&v)) {
        std::int64_t out = 0;
        // Only the leading digits are read, so "12abc" gives 12. Text that is not a number leaves
        // `out` at 0.
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

double SqlResult::real(size_t r, size_t c) const {
    const SqlValue &v = rows[r][c];
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto s = std::get_if<std::string>(&v)) {
        double out = 0;
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

std::string SqlResult::text(size_t r, size_t c) const {
    const SqlValue &v = rows[r][c];
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[32];
        // to_chars with no format writes the shortest text that reads back as the same double: 0.1
        // gives "0.1", not "0.1000000000000000055".
        auto res = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, res.ptr);
    }
    return {};
}

std::string_view SqlResultRow::text(int c) const {
    const SqlValue &v = r_.rows[i_][c];
    if (auto s = std::get_if<std::string>(&v)) return *s;
    scratch_ = r_.text(i_, c);  // a number read as text: valid until the next such call
    return scratch_;
}

std::optional<std::string> SqlResult::opt_text(size_t r, size_t c) const {
    // A NULL column yields nullopt; a string column holding "" still yields an empty string.
    if (is_null(r, c)) return std::nullopt;
    return text(r, c);
}

std::optional<std::int64_t> SqlResult::opt_integer(size_t r, size_t c) const {
    if (is_null(r, c)) return std::nullopt;
    return integer(r, c);
}

}  // namespace korvi::cloud
