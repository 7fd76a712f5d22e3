#pragma once
// Cloud mode whose store is the local ledger: the cloud store operations are
// not built yet, so this drives the worker paths of the windows over real
// SQLite.

#include <QTemporaryDir>

#include "cloud/session.h"
#include "store/backend.h"

namespace korvi::testing {

class CloudOverLocal {
public:
    CloudOverLocal() {
        qputenv("KORVI_KEY_DIR", (m_keys.path() + "/keys").toUtf8());
        save_cloud_session("me@example.com", "token", true);
        set_cloud_backend(std::shared_ptr<LedgerBackend>(&local_backend(), [](LedgerBackend *) {}));
    }
    ~CloudOverLocal() {
        set_cloud_backend(nullptr);
        clear_cloud_session();
        qunsetenv("KORVI_KEY_DIR");
    }
    CloudOverLocal(const CloudOverLocal &) = delete;
    CloudOverLocal &operator=(const CloudOverLocal &) = delete;

private:
    QTemporaryDir m_keys;
};

}  // namespace korvi::testing
