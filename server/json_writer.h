#pragma once
// A direct JSON writer for the hot path (pages of transactions), where
// building a document tree first would cost more than the query.

#include <optional>
#include <string>
#include <string_view>

namespace korvi::cloud {

void append_json_string(std::string &out, std::string_view s);
// Shortest text that reads back as the same double; whole values keep ".0".
void append_json_number(std::string &out, double v);
void append_json_opt_string(std::string &out, const std::optional<std::string> &s);

}  // namespace korvi::cloud
