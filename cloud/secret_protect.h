#pragma once
// Protection of the cloud token at rest.
//
// A protected token reads "kwp1:<kind>:<base64>", where kind names the key
// that sealed it:
//   dpapi  Windows data-protection API (the blob itself)
//   ss     libsodium secretbox (nonce || box) under a key kept in the desktop
//          key store (Secret Service)
//   file   the same, under a random key in a per-user file outside the
//          application-data folder
// Anything without the "kwp1:" prefix is a plain token of an earlier version.

#include <optional>
#include <string>

namespace korvi {

inline constexpr const char *PROTECTED_TOKEN_PREFIX = "kwp1:";

// Seals the token with the best key available now. Throws StoreError when no
// key can be had at all (the key folder cannot be written).
std::string protect_token(const std::string &plain);

// The plain token; a plain token of an earlier version comes back unchanged.
// Nothing when the sealing key is unavailable now or the text was altered.
std::optional<std::string> unprotect_token(const std::string &stored);

bool is_protected_token(const std::string &stored);

// Forgets every key held in memory and any earlier verdict on the key store,
// as a fresh process would start (tests).
void forget_cached_token_keys();

}  // namespace korvi
