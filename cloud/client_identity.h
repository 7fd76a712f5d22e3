#pragma once
// What the cloud layer takes from the program shell above it: the program's
// version for the User-Agent, and the interface texts that cloud errors carry
// ("err_cloud_session_expired", "err_cloud_reorder"). The shell installs both
// when it is linked in; without it (headless tools and tests) the texts stay
// English and the version is the build's.

#include <string>

namespace korvi {

using CloudTextTranslator = std::string (*)(const char *key, const char *english);

// nullptr restores the English texts. Returns the translator it replaces.
CloudTextTranslator set_cloud_text_translator(CloudTextTranslator translator);
// The text of `key` in the interface language, or `english` without a translator.
std::string cloud_text(const char *key, const char *english);

// The err_cloud_session_expired text that CloudSessionExpired carries.
std::string session_expired_text();

// `version` must outlive the program (a string literal).
void set_cloud_app_version(const char *version);
// "KorviWallet/{version}".
std::string cloud_user_agent();

}  // namespace korvi
