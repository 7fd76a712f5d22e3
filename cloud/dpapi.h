#pragma once
// The Windows data-protection API, scoped to the current user.

#include <optional>
#include <string>

namespace korvi {

#ifdef _WIN32
std::optional<std::string> dpapi_protect(const std::string &plain);
std::optional<std::string> dpapi_unprotect(const std::string &blob);
#endif

}  // namespace korvi
