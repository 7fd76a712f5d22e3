/*
 * Protects the cloud token for storage and recovers it. protect_token tries Windows data
 * protection first, then a key from the secret service, then a key file. It encodes the result as
 * PROTECTED_TOKEN_PREFIX, a kind tag, a colon and the base64 payload. The two key-based kinds seal
 * the token with libsodium secretbox under a random nonce. unprotect_token uses the kind tag to
 * pick the matching method and returns nothing on any failure, while a value without the prefix
 * comes back unchanged. Protecting, and unprotecting a prefixed value, both require libsodium to
 * have initialised.
 */
#include "cloud/secret_protect.h"

#include <QByteArray>

#include "cloud/dpapi.h"
#include "cloud/secret_service.h"
#include "cloud/token_key_file.h"
#include "store/store_error.h"

namespace korvi {

namespace {

constexpr const char *KIND_FILE = "file";
constexpr const char *KIND_KEY_STORE = "ss";
[[maybe_unused]] constexpr const char *KIND_DPAPI = "dpapi";

constexpr size_t NONCE = crypto_secretbox_NONCEBYTES;
constexpr size_t MAC = crypto_secretbox_MACBYTES;

bool sodium_ready() {
    // A static local runs sodium_init once. It returns 0, or 1 when already initialised, on
    // success and -1 on failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

unsigned char *bytes(std::string &s) { return reinterpret_cast<unsigned char *>(s.data()); }
const unsigned char *bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// nonce || secretbox(plain)
std::string seal(const std::string &plain, const TokenKey &key) {
    // Layout: a 40-byte token gives 24 nonce bytes, 16 MAC bytes and 40 ciphertext bytes, 80 in
    // total. The leading random bytes also serve as the secretbox nonce.
    std::string out(NONCE + MAC + plain.size(), '\0');
    randombytes_buf(bytes(out), NONCE);
    crypto_secretbox_easy(bytes(out) + NONCE, bytes(plain), plain.size(), bytes(out), key.data());
    return out;
}

std::optional<std::string> open(const std::string &sealed, const TokenKey &key) {
    // Anything shorter than nonce plus MAC cannot hold a sealed value. A failed MAC check also
    // gives nothing.
    if (sealed.size() < NONCE + MAC) return std::nullopt;
    std::string plain(sealed.size() - NONCE - MAC, '\0');
    if (crypto_secretbox_open_easy(bytes(plain), bytes(sealed) + NONCE, sealed.size() - NONCE,
                                   bytes(sealed), key.data()) != 0)
        return std::nullopt;
    return plain;
}

std::string encode(const char *kind, const std::string &payload) {
    return std::string(PROTECTED_TOKEN_PREFIX) + kind + ":" +
           QByteArray::fromStdString(payload).toBase64().toStdString();
}

std::optional<std::string> decode(const std::string &text) {
    // Decoding aborts on any base64 error, so a damaged payload yields no value instead of partial
    // bytes.
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded.toStdString();
}

}  // namespace

bool is_protected_token(const std::string &stored) {
    return stored.starts_with(PROTECTED_TOKEN_PREFIX);
}

std::string protect_token(const std::string &plain) {
    if (sodium_ready()) {
#ifdef _WIN32
        if (auto blob = dpapi_protect(plain)) return encode(KIND_DPAPI, *blob);
#endif
        if (auto key = secret_service_key(true)) return encode(KIND_KEY_STORE, seal(plain, *key));
        if (auto key = file_token_key(true)) return encode(KIND_FILE, seal(plain, *key));
    }
    throw StoreError("Could not protect the cloud token");
}

std::optional<std::string> unprotect_token(const std::string &stored) {
    if (!is_protected_token(stored)) return stored;  // plain, from an earlier version
    if (!sodium_ready()) return std::nullopt;
    const std::string rest = stored.substr(std::char_traits<char>::length(PROTECTED_TOKEN_PREFIX));
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string kind = rest.substr(0, colon);
    const auto payload = decode(rest.substr(colon + 1));
    if (!payload) return std::nullopt;

    if (kind == KIND_FILE) {
        if (auto key = file_token_key(false)) return open(*payload, *key);
    } else if (kind == KIND_KEY_STORE) {
        if (auto key = secret_service_key(false)) return open(*payload, *key);
    }
#ifdef _WIN32
    else if (kind == KIND_DPAPI) {
        return dpapi_unprotect(*payload);
    }
#endif
    // An unknown kind, or a kind whose key cannot be obtained, gives no token.
    return std::nullopt;
}

void forget_cached_token_keys() {
    // Clears both cached keys, so the next protect or unprotect obtains them again.
    forget_file_token_key();
    forget_secret_service_key();
}

}  // namespace korvi
