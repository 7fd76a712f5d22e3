// The cloud session file reader: whatever bytes the file holds, reading it
// never fails, and a session it accepts has an e-mail and a token and writes
// back to a file that reads the same.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "cloud/session.h"
#include "store/paths.h"
#include "tests/fuzz/fuzz_input.h"

using namespace korvi;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The token key in a file of its own, never the desktop key store.
    static QTemporaryDir dir;
    if (!dir.isValid()) std::abort();
    setenv("KORVI_NO_SECRET_SERVICE", "1", 1);
    setenv("KORVI_KEY_DIR", QFile::encodeName(dir.path() + "/keys").constData(), 1);
    setenv("APPDATA", QFile::encodeName(dir.path()).constData(), 1);
    init_app_paths();
    QDir().mkpath(QFileInfo(cloud_session_file()).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    {
        QFile f(cloud_session_file());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    forget_cached_cloud_session();
    auto session = load_cloud_session();
    const bool mode = is_cloud_mode();
    if (!session) {
        KORVI_FUZZ_EXPECT(!mode, in);
        return 0;
    }
    KORVI_FUZZ_EXPECT(!session->email.empty() && !session->token.empty(), in);
    KORVI_FUZZ_EXPECT(mode == session->cloud_mode, in);

    save_cloud_session(session->email, session->token);
    forget_cached_cloud_session();
    auto again = load_cloud_session();
    KORVI_FUZZ_EXPECT(again && again->token == session->token && again->cloud_mode == session->cloud_mode, in);
    return 0;
}
