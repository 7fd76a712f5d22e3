#pragma once
// The fallback sealing key: 32 random bytes in a per-user file outside the
// application-data folder, readable by its owner only.

#include <QString>
#include <optional>

#include "cloud/token_key.h"

namespace korvi {

// KORVI_KEY_DIR when set; else the per-user configuration folder
// ($XDG_CONFIG_HOME or ~/.config on Linux) joined with "korviwallet-keys".
// Under test (KORVI_TESTING) without KORVI_KEY_DIR: beside the test's
// application-data folder, so no test ever writes into the home folder.
QString token_key_dir();
QString token_key_file();

// The key on file. With create, a missing or damaged key file is replaced by
// a new key; a key file that another writer created first is never replaced.
std::optional<TokenKey> file_token_key(bool create);

void forget_file_token_key();

}  // namespace korvi
