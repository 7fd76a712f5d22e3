#pragma once
// A refusal by a store operation, carrying the English message shown to the user.

#include <stdexcept>
#include <string>

namespace korvi {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string &message) : std::runtime_error(message) {}
};

// The cloud session is dead (the service no longer accepts its token) and has
// been or must be dropped. Not an ordinary refusal: reads catch it and answer
// from the local ledger instead. Its message is the translated
// err_cloud_session_expired text.
class CloudSessionExpired : public std::runtime_error {
public:
    explicit CloudSessionExpired(const std::string &message) : std::runtime_error(message) {}
};

}  // namespace korvi
