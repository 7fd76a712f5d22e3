#pragma once
// Reading members of the service's JSON records leniently: a missing or null
// member gives no value, a number sent as text is still a number. Used by the
// cloud store operations only.

#include <cstdint>
#include <optional>
#include <string>

#include "cloud/cloud_api.h"

namespace korvi::cloud_json {

const Json *member(const Json &record, const char *name);  // nullptr when absent or null
std::optional<std::string> text(const Json &record, const char *name);
std::optional<double> real(const Json &record, const char *name);
std::optional<double> real_value(const Json &value);
std::optional<std::int64_t> integer(const Json &record, const char *name);

}  // namespace korvi::cloud_json
