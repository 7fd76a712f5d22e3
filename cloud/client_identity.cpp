#include "cloud/client_identity.h"

#include <atomic>

#include "cloud/http_client.h"

namespace korvi {

namespace {
// Constant-initialised, so the shell may install its hooks from a static
// initialiser of its own without an order problem.
constinit std::atomic<CloudTextTranslator> translator_{nullptr};
constinit std::atomic<const char *> version_{KORVI_PROJECT_VERSION};
}  // namespace

CloudTextTranslator set_cloud_text_translator(CloudTextTranslator translator) {
    return translator_.exchange(translator);
}

std::string cloud_text(const char *key, const char *english) {
    const CloudTextTranslator t = translator_.load();
    return t ? t(key, english) : std::string(english);
}

std::string session_expired_text() {
    return cloud_text("err_cloud_session_expired",
                      "Session expired or this cloud account no longer exists.\nPlease sign in again. Switched to "
                      "local-only mode.");
}

void set_cloud_app_version(const char *version) { version_.store(version); }

std::string cloud_user_agent() { return korvi_user_agent(version_.load()); }

}  // namespace korvi
