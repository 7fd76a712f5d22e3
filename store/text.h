#pragma once
// Plain text rules shared by every layer. Pure, UTF-8 in and out.

#include <string>
#include <string_view>

namespace korvi {

// White space as QString::trimmed sees it: tab to carriage return, space,
// U+0085, and every Unicode space, line and paragraph separator (no-break and
// ideographic spaces included). Zero-width characters are not white space.
bool is_white_space(char32_t c);

// `s` without the white space at both ends. Bytes that are not valid UTF-8
// are never taken for white space and are kept as they are.
std::string trim(std::string_view s);

// `s` with the Myanmar digits ၀-၉ (U+1040-U+1049) turned into 0-9 and every
// other byte kept. Whatever reads a typed number, date or PIN reads it through
// this, so both keyboard layouts type the same value.
std::string ascii_digits(std::string_view s);

// The reverse, for showing a figure in Myanmar: 0-9 become ၀-၉.
std::string myanmar_digits(std::string_view s);

// The longest name of a category, wallet or debt person, in characters
// (code points): enough for any real name, short enough for menus and rows.
inline constexpr std::size_t MAX_NAME_CHARS = 100;

// Code points in UTF-8 text (a byte that is not valid UTF-8 counts as one).
std::size_t char_count(std::string_view s);

}  // namespace korvi
