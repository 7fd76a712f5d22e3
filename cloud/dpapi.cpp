/*
 * Wraps the Windows data-protection calls. One helper either protects or unprotects a byte string
 * for the current user, copies the output that the system allocated into a std::string, and frees
 * that output with LocalFree. Any failed call yields no value. The code is built only on Windows.
 */
#include "cloud/dpapi.h"

#ifdef _WIN32

#include <memory>

#include <windows.h>
#include <wincrypt.h>

#ifdef _MSC_VER
#pragma comment(lib, "crypt32.lib")
#endif

namespace korvi {

namespace {

struct LocalFreer {
    void operator()(BYTE *p) const { LocalFree(p); }
};

// CRYPTPROTECT_UI_FORBIDDEN: a call that would need the user fails instead.
std::optional<std::string> run(const std::string &input, bool protect) {
    DATA_BLOB in{static_cast<DWORD>(input.size()),
                 reinterpret_cast<BYTE *>(const_cast<char *>(input.data()))};
    DATA_BLOB out{};
    BOOL ok = protect ? CryptProtectData(&in, L"KorviWallet", nullptr, nullptr, nullptr,
                                         CRYPTPROTECT_UI_FORBIDDEN, &out)
                      : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                           CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok) return std::nullopt;
    // From here the system-allocated output is released with LocalFree on every way out, including
    // when the string copy below throws.
    std::unique_ptr<BYTE, LocalFreer> owner(out.pbData);
    std::string result(reinterpret_cast<const char *>(out.pbData), out.cbData);
    // Only the unprotected plaintext is wiped in the system buffer before it is freed. The
    // protected blob is left as it is.
    if (!protect) SecureZeroMemory(out.pbData, out.cbData);
    return result;
}

}  // namespace

std::optional<std::string> dpapi_protect(const std::string &plain) { return run(plain, true); }
std::optional<std::string> dpapi_unprotect(const std::string &blob) { return run(blob, false); }

}  // namespace korvi

#endif  // _WIN32
