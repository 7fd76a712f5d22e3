#pragma once
// The sealing key kept in the desktop key store (Secret Service, Linux).
//
// A locked keyring can wait forever on an unlock prompt nobody sees, and a
// session bus can be absent or stuck. So the whole exchange has a hard
// deadline of one second, never unlocks or prompts, and any doubt means "no
// key": the caller then uses the key file. KORVI_NO_SECRET_SERVICE (or
// KORVI_TESTING) keeps the key store out entirely.

#include <optional>

#include "cloud/token_key.h"

namespace korvi {

inline constexpr int SECRET_SERVICE_DEADLINE_MS = 1000;

// The key stored under application=KorviWallet; with create, a new one is
// stored when none exists and the default collection is unlocked.
std::optional<TokenKey> secret_service_key(bool create);

// Forgets the key and any earlier verdict that the key store is unusable.
void forget_secret_service_key();

}  // namespace korvi
