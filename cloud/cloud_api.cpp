#include "cloud/cloud_api.h"

#include "store/store_error.h"

namespace korvi {

// Placeholder bodies until the client is built; every request fails as a
// network failure so nothing is ever reported as saved.
std::string CloudReply::detail() const { return ok ? std::string() : (data.is_string() ? data.get<std::string>() : data.dump()); }

CloudReply cloud_api_request(const std::string &, const std::string &, const std::optional<Json> &,
                             const std::optional<std::string> &, const QueryParams &) {
    return {false, NETWORK_FAILURE};
}

}  // namespace korvi
