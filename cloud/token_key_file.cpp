/*
 * Keeps the fallback sealing key in a per-user file named token.key. file_token_key() reads it,
 * and with create writes a new random key through a temporary file moved into place without
 * overwriting. A key that is read or created is cached per path under key_mutex until
 * forget_file_token_key(). Every temporary key buffer is zeroed before it goes out of scope.
 */
#include "cloud/token_key_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstring>
#include <mutex>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "store/paths.h"

namespace korvi {

namespace {

constexpr auto OWNER_RW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto OWNER_RWX = OWNER_RW | QFileDevice::ExeOwner;

std::mutex key_mutex;
QString cached_path;
std::optional<TokenKey> cached_key;

// ok means the key is filled. damaged means the file has the wrong length, and unreadable means it
// exists but will not open.
enum class KeyRead { ok, missing, damaged, unreadable };

KeyRead read_key(const QString &path, TokenKey &key) {
    QFile file(path);
    if (!file.exists()) return KeyRead::missing;
    if (!file.open(QIODevice::ReadOnly)) return KeyRead::unreadable;
    // Asks for one byte more than a key, so a longer file, e.g. 33 bytes, shows up as damaged
    // rather than being cut short.
    QByteArray bytes = file.read(static_cast<qint64>(key.size()) + 1);
    KeyRead result = KeyRead::damaged;
    if (bytes.size() == static_cast<qsizetype>(key.size())) {
        std::memcpy(key.data(), bytes.constData(), key.size());
        result = KeyRead::ok;
    }
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return result;
}

bool make_private_dir(const QString &dir) {
    if (!QFileInfo(dir).isDir()) {
        QDir().mkpath(QFileInfo(dir).absolutePath());
        // A failed mkdir still counts as success when the folder now exists, e.g. made meanwhile
        // by another process.
        if (!QDir().mkdir(dir, OWNER_RWX) && !QFileInfo(dir).isDir()) return false;
    }
    QFile::setPermissions(dir, OWNER_RWX);  // an older, looser folder is tightened
    return true;
}

// Writes the key to a private temporary file, then moves it into place. The
// move never replaces an existing file, so of two writers racing, both end up
// with the key that landed first.
std::optional<TokenKey> publish_new_key(const QString &path) {
    TokenKey key;
    randombytes_buf(key.data(), key.size());
    QTemporaryFile tmp(path + ".XXXXXX");  // created with owner-only access
    bool written = tmp.open() &&
                   tmp.write(reinterpret_cast<const char *>(key.data()),
                             static_cast<qint64>(key.size())) ==
                       static_cast<qint64>(key.size()) &&
                   tmp.flush();
#ifndef _WIN32
    written = written && ::fsync(tmp.handle()) == 0;
#endif
    if (written) tmp.setPermissions(OWNER_RW);
    // On a failed write or rename, the key that some other writer published is read back instead.
    if (written && tmp.rename(path)) {
        tmp.setAutoRemove(false);  // the file now is the key
        return key;
    }
    sodium_memzero(key.data(), key.size());
    if (read_key(path, key) == KeyRead::ok) return key;
    return std::nullopt;
}

}  // namespace

// KORVI_KEY_DIR comes first. Under KORVI_TESTING the folder sits beside the app-data folder,
// otherwise in the generic config location.
QString token_key_dir() {
    QString dir = qEnvironmentVariable("KORVI_KEY_DIR");
    if (!dir.isEmpty()) return QDir::cleanPath(dir);
    if (!qEnvironmentVariable("KORVI_TESTING").isEmpty())
        return QDir::cleanPath(QFileInfo(app_data_dir()).absolutePath() + "/korviwallet-keys");
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/korviwallet-keys");
}

QString token_key_file() { return token_key_dir() + "/token.key"; }

std::optional<TokenKey> file_token_key(bool create) {
    std::lock_guard lock(key_mutex);
    const QString path = token_key_file();
    // The cache is keyed by path, so a changed KORVI_KEY_DIR makes the next call read the new
    // file.
    if (cached_key && cached_path == path) return cached_key;

    TokenKey key;
    KeyRead state = read_key(path, key);
    std::optional<TokenKey> result;
    if (state == KeyRead::ok) {
        result = key;
    } else if (create && state != KeyRead::unreadable && make_private_dir(token_key_dir())) {
        // A damaged key can open nothing; it makes way for a new one.
        if (state == KeyRead::damaged) QFile::remove(path);
        result = publish_new_key(path);
    }
    sodium_memzero(key.data(), key.size());
    // Only a key in hand is cached; after a failure the next call tries the file again.
    if (result) {
        cached_path = path;
        cached_key = result;
    }
    return result;
}

void forget_file_token_key() {
    std::lock_guard lock(key_mutex);
    if (cached_key) sodium_memzero(cached_key->data(), cached_key->size());
    cached_key.reset();
    cached_path.clear();
}

}  // namespace korvi
