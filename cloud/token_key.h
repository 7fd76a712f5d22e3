#pragma once
// A key that seals the cloud token at rest.

#include <array>
#include <sodium.h>

namespace korvi {

using TokenKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

}  // namespace korvi
