/*
 * Wraps libsodium for passwords and session tokens. Passwords become Argon2id hash strings at the
 * interactive cost limits. Tokens are 32 random bytes in hex, stored as the hex of an unkeyed
 * 32-byte generic hash. init_crypto must succeed before any other call.
 */
#include "server/crypto.h"

#include <sodium.h>

#include <stdexcept>

namespace korvi::cloud {

namespace {
std::string to_hex(const unsigned char *p, size_t n) {
    // sodium_bin2hex writes a terminating NUL, so one extra byte is allocated and then dropped.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.pop_back();
    return out;
}
}  // namespace

void init_crypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

std::string hash_password(const std::string &password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The string carries algorithm, limits and salt, which verify_password reads back.
    return out;
}

bool verify_password(const std::string &stored_hash, const std::string &password) {
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

std::string new_session_token() {
    unsigned char buf[32];
    randombytes_buf(buf, sizeof buf);
    return to_hex(buf, sizeof buf);
}

bool looks_like_session_token(const std::string &token) {
    // Accepts only the shape new_session_token yields; upper-case hex is refused.
    if (token.size() != 64) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string session_token_hash(const std::string &token) {
    unsigned char h[32];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char *>(token.data()), token.size(), nullptr, 0);
    return to_hex(h, sizeof h);
}

}  // namespace korvi::cloud
