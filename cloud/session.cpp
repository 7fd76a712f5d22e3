#include "cloud/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <mutex>
#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <filesystem>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cloud/cloud_backend.h"
#include "cloud/secret_protect.h"
#include "cloud/tx_cache.h"
#include "store/paths.h"
#include "store/store_error.h"
#include "store/store_mode.h"
#include "store/text.h"

namespace korvi {

namespace {

// What the file on disk looked like when it was last read or written. A new
// file (every save renames a fresh one into place) or a change of size or
// time makes the next call read it again.
struct FileStamp {
    bool exists = false;
    long long size = 0;
    long long mtime_ns = 0;
    long long ctime_ns = 0;
    unsigned long long inode = 0;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stamp_of(const QString &path) {
    FileStamp s;
#ifdef _WIN32
    std::error_code ec;
    const std::filesystem::path p(path.toStdWString());
    auto size = std::filesystem::file_size(p, ec);
    if (ec) return s;
    auto time = std::filesystem::last_write_time(p, ec);
    if (ec) return s;
    s.exists = true;
    s.size = static_cast<long long>(size);
    s.mtime_ns = static_cast<long long>(time.time_since_epoch().count());
#else
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.size = static_cast<long long>(st.st_size);
    s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctime_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    s.inode = static_cast<unsigned long long>(st.st_ino);
#endif
    return s;
}

struct Cached {
    bool valid = false;
    QString path;
    FileStamp stamp;
    std::optional<CloudSession> session;
};

// One lock for the in-memory copy and every change of the file, so a change
// by any thread is seen by all threads at their next call.
std::mutex session_mutex;
Cached cached;

// Member values read like the earlier versions did: absent or null is empty.
std::string text_member(const nlohmann::json &obj, const char *name) {
    auto it = obj.find(name);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_member(const nlohmann::json &obj, const char *name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0.0;
    if (it->is_string()) return !it->get_ref<const std::string &>().empty();
    return (it->is_array() || it->is_object()) && !it->empty();
}

std::optional<CloudSession> read_session_file(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;

    CloudSession s;
    s.email = trim(text_member(doc, "email"));
    const auto token = unprotect_token(text_member(doc, "token"));
    if (!token) return std::nullopt;
    s.token = trim(*token);
    s.cloud_mode = flag_member(doc, "cloud_mode");
    if (s.email.empty() || s.token.empty()) return std::nullopt;
    return s;
}

// The session as the file holds it now; session_mutex is held.
std::optional<CloudSession> current_session() {
    const QString path = cloud_session_file();
    const FileStamp stamp = stamp_of(path);
    if (cached.valid && cached.path == path && cached.stamp == stamp) return cached.session;
    auto session = stamp.exists ? read_session_file(path) : std::nullopt;
    cached = Cached{true, path, stamp, session};
    return session;
}

// Normalises, protects the token and replaces the file in one rename, so a
// reader sees the old file or the new one, never a part. session_mutex is held.
void write_session(const std::string &email, const std::string &token, std::optional<bool> cloud_mode) {
    // Trimmed by the store's rule, so names and the session agree on white space.
    const std::string e = QString::fromStdString(trim(email)).toLower().toStdString();
    const std::string t = trim(token);
    if (e.empty() || t.empty()) throw StoreError("email and token are required");
    bool mode = false;
    if (cloud_mode) mode = *cloud_mode;
    else if (auto on_file = current_session()) mode = on_file->cloud_mode;

    nlohmann::ordered_json doc;
    doc["email"] = e;
    doc["token"] = protect_token(t);
    doc["cloud_mode"] = mode;
    const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);

    const QString path = cloud_session_file();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile buffers the text and its commit renames even when the buffer
    // could not be written out (a full disk): flush and sync first, so only a
    // file that is whole on disk ever replaces the old one.
    bool ok = file.open(QIODevice::WriteOnly) &&
              file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
              file.flush();
#ifndef _WIN32
    ok = ok && ::fsync(file.handle()) == 0;
#endif
    if (ok) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else file.cancelWriting();
    if (!ok || !file.commit()) throw StoreError("Could not save the cloud session");

    cached = Cached{true, path, stamp_of(path), CloudSession{e, t, mode}};
}

}  // namespace

std::optional<CloudSession> load_cloud_session() {
    std::lock_guard lock(session_mutex);
    return current_session();
}

void save_cloud_session(const std::string &email, const std::string &token, std::optional<bool> cloud_mode) {
    {
        std::lock_guard lock(session_mutex);
        write_session(email, token, cloud_mode);
    }
    clear_cloud_tx_cache();
}

bool set_cloud_mode(bool enabled) {
    {
        std::lock_guard lock(session_mutex);
        auto session = current_session();
        if (!session) return false;
        write_session(session->email, session->token, enabled);
    }
    clear_cloud_tx_cache();
    return true;
}

bool is_cloud_mode() {
    std::lock_guard lock(session_mutex);
    auto session = current_session();
    return session && session->cloud_mode && !session->token.empty();
}

namespace {
// The store asks this module for its mode at every call. Installing the probe
// from here means any program that links the session code also has the store
// follow it, with no set-up step to forget; one without it stays local.
[[maybe_unused]] const bool store_mode_probe_installed = (set_store_mode_probe(&is_cloud_mode), true);
// Likewise the store's cloud backend: cloud mode always has its operations.
[[maybe_unused]] const bool cloud_backend_installed = (install_cloud_backend(), true);
}  // namespace

void clear_cloud_session() {
    {
        std::lock_guard lock(session_mutex);
        const QString path = cloud_session_file();
        QFile::remove(path);  // a failure is ignored
        // Even a file that could not be deleted stays signed out until it changes.
        cached = Cached{true, path, stamp_of(path), std::nullopt};
    }
    clear_cloud_tx_cache();
}

void forget_cached_cloud_session() {
    std::lock_guard lock(session_mutex);
    cached = Cached{};
}

}  // namespace korvi
