#pragma once
// Text key/value settings, always in the local database.

#include <optional>
#include <string>

namespace korvi {

std::optional<std::string> get_setting(const std::string &key, std::optional<std::string> default_value = std::nullopt);
// Upsert; writing a rate key empties the rate cache. A rate key refuses a
// number beyond the ledger's limit (StoreError "Exchange rate is too large").
void set_setting(const std::string &key, const std::string &value);

}  // namespace korvi
