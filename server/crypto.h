#pragma once
// Password hashing (Argon2id) and session tokens, through libsodium.

#include <string>

namespace korvi::cloud {

void init_crypto();  // once, before any other call
std::string hash_password(const std::string &password);
bool verify_password(const std::string &stored_hash, const std::string &password);
// 256 random bits as 64 lower-case hexadecimal characters.
std::string new_session_token();
bool looks_like_session_token(const std::string &token);
// What is stored instead of the token itself.
std::string session_token_hash(const std::string &token);

}  // namespace korvi::cloud
