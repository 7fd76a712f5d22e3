#pragma once
// A refusal by a store operation, carrying the English message shown to the user.

#include <stdexcept>
#include <string>

namespace korvi {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string &message) : std::runtime_error(message) {}
};

}  // namespace korvi
