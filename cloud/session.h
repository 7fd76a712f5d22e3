#pragma once
// The cloud session file and the store-mode switch.
//
// Three states follow from the file: signed out (no usable session), signed in
// but local (cloud_mode false) and cloud mode (cloud_mode true, token set).
// The session is kept in memory behind a lock and re-read whenever the file
// on disk changes, so is_cloud_mode() is cheap on every store operation.
// Linking this module in installs is_cloud_mode() as the store's mode probe
// (store/store_mode.h).

#include <optional>
#include <string>

namespace korvi {

struct CloudSession {
    std::string email;
    std::string token;  // the bearer token in plain text (protected only on disk)
    bool cloud_mode = false;
};

// The session on file, or nothing when signed out or the file is unusable.
std::optional<CloudSession> load_cloud_session();

// Writes the whole file atomically. The e-mail is trimmed and lower-cased, the
// token trimmed and stored protected; without cloud_mode the flag on file is
// kept. Throws StoreError("email and token are required") on an empty one.
void save_cloud_session(const std::string &email, const std::string &token,
                        std::optional<bool> cloud_mode = std::nullopt);

// False without a session; otherwise rewrites it with the new flag.
bool set_cloud_mode(bool enabled);

// True only with a session whose cloud_mode is true and whose token is set.
bool is_cloud_mode();

// Deletes the file (a failed deletion is ignored); every thread sees the
// session gone at its next call.
void clear_cloud_session();

// Drops the in-memory copy so the next call reads the file as a fresh process
// would (tests).
void forget_cached_cloud_session();

}  // namespace korvi
