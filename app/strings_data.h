#pragma once
// Raw sources of the interface texts, read once by strings.cpp.

#include <span>
#include <string_view>

namespace korvi::detail {

struct StringEntry {
    const char *key;
    const char *text;  // UTF-8
};

// The English table, in display order (strings_en.cpp).
std::span<const StringEntry> english_string_entries();

// resources/strings_my.json, compiled in as bytes (generated at build time).
std::string_view myanmar_strings_json();

}  // namespace korvi::detail
