// Protection of the token at rest: the encoding, the key file, and the
// fallback when the desktop key store cannot answer.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "cloud/token_key_file.h"
#include "store/store_error.h"
#include "tests/cloud/session_fixture.h"

namespace korvi::testing {
namespace {

using TokenProtectTest = SessionTest;

// Reads the whole key file as it is on disk, or an empty array when it cannot be opened. Tests use
// it to compare the key before and after a call and to check its 32-byte size.
QByteArray key_bytes() {
    QFile f(token_key_file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(TokenProtectTest, SealsWithTheKeyFileAndOpensAgain) {
    // The token mixes ASCII, raw non-ASCII bytes and accented letters, so the round trip is
    // checked on arbitrary bytes and not only on plain text.
    const std::string token = "eyJhbGciOi.tok\xE1\x80\x80-ünïcode";
    const std::string a = protect_token(token);
    const std::string b = protect_token(token);
    EXPECT_TRUE(a.starts_with("kwp1:file:")) << a;
    EXPECT_NE(a, b);  // a fresh nonce every time
    // "tok" is part of the token, so finding it in the sealed form would mean part of the token
    // was stored as is.
    EXPECT_EQ(a.find("tok"), std::string::npos);
    EXPECT_EQ(unprotect_token(a), token);
    EXPECT_EQ(unprotect_token(b), token);
}

TEST_F(TokenProtectTest, UnprotectTellsPlainFromProtectedAndRefusesDamage) {
    std::string sealed = protect_token("tok-xyz");
    std::string tampered = sealed;
    // Changes one character near the end of the encoded payload. It becomes 'A', or 'B' if it
    // already was 'A', so the value always differs. Unprotect must then refuse it rather than
    // return altered text.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    // The encoded part after the "kwp1:file:" prefix. The cases below reuse it cut short or under
    // other prefixes, so each case differs from a good seal in one way only.
    const std::string payload = sealed.substr(std::string("kwp1:file:").size());

    // A value without the prefix comes back unchanged, the empty string included. Anything with
    // the prefix that cannot be opened gives nullopt rather than a guess.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"plain-token-of-an-earlier-version", "plain-token-of-an-earlier-version"},
        {"", ""},
        {sealed, "tok-xyz"},
        {tampered, std::nullopt},
        {"kwp1:file:" + payload.substr(0, 20), std::nullopt},  // cut short
        {"kwp1:file:***not base64***", std::nullopt},
        {"kwp1:future:" + payload, std::nullopt},  // a key kind this version does not know
        {"kwp1:ss:" + payload, std::nullopt},      // the key store is not there
        {"kwp1:dpapi:" + payload, std::nullopt},   // another platform's protection
        {"kwp1:", std::nullopt},
    };
    for (const auto &[stored, expected] : cases) {
        // Puts the stored value into any failure message, so the failing row of the table can be
        // told apart.
        SCOPED_TRACE(stored);
        EXPECT_EQ(unprotect_token(stored), expected);
    }
}

#ifndef _WIN32
// Masking with 07777 drops the file-type bits and leaves only the permission bits. A failed stat
// gives 0, so a missing path also fails the comparisons with 0600 and 0700.
mode_t mode_of(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(TokenProtectTest, KeyFileIsOwnerOnlyAndOutsideTheAppDataFolder) {
    protect_token("tok");
    const QString key = token_key_file();
    ASSERT_TRUE(QFile::exists(key));
    // keys_ is the fixture's temporary folder, which KORVI_KEY_DIR points at.
    EXPECT_TRUE(key.startsWith(keys_.path()));
    EXPECT_FALSE(QFileInfo(key).absoluteFilePath().startsWith(QFileInfo(app_data_.path()).absoluteFilePath()));
    EXPECT_EQ(mode_of(key), 0600u);
    EXPECT_EQ(mode_of(token_key_dir()), 0700u);
    // Hidden is included, so a leftover dot-file temporary would also raise the count above 1.
    EXPECT_EQ(key_bytes().size(), 32);
    // No temporary file is left beside the key.
    EXPECT_EQ(QDir(token_key_dir()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(TokenProtectTest, LooserKeyFolderIsTightened) {
    ASSERT_TRUE(QDir().mkpath(token_key_dir()));
    // Opens the folder to other users for reading and searching before any key exists. Protecting
    // a token must narrow it back to 0700.
    QFile::setPermissions(token_key_dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
    protect_token("tok");
    EXPECT_EQ(mode_of(token_key_dir()), 0700u);
}
#endif

TEST_F(TokenProtectTest, KeyFileIsMadeOnceAndOnlyReplacedWhenDamaged) {
    const std::string first = protect_token("tok-1");
    const QByteArray key = key_bytes();
    // Without forgetting the cached key, the next call would not read the file again, and the
    // check of what is on disk would prove nothing.
    forget_cached_token_keys();
    protect_token("tok-2");
    EXPECT_EQ(key_bytes(), key);  // an existing key is used, never replaced
    EXPECT_EQ(unprotect_token(first), "tok-1");

    {
        // Overwrites the key with five bytes, so it is no longer a 32-byte key. Seals made with
        // the old key can then no longer be opened.
        QFile f(token_key_file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("short");
    }
    forget_cached_token_keys();
    EXPECT_EQ(unprotect_token(first), std::nullopt);
    // Protecting now replaces the damaged key with a new 32-byte one, while reading alone (line
    // above) returned nullopt.
    const std::string next = protect_token("tok-3");
    EXPECT_EQ(key_bytes().size(), 32);
    EXPECT_NE(key_bytes(), key);
    EXPECT_EQ(unprotect_token(next), "tok-3");
}

TEST_F(TokenProtectTest, ReadingNeverCreatesAKey) {
    const std::string sealed = protect_token("tok");
    // With the file removed and the cache forgotten, no key remains anywhere. A key made now could
    // not open the old seal, so reading must return nullopt and write nothing.
    QFile::remove(token_key_file());
    forget_cached_token_keys();
    EXPECT_EQ(unprotect_token(sealed), std::nullopt);
    EXPECT_FALSE(QFile::exists(token_key_file()));
}

TEST_F(TokenProtectTest, UnwritableKeyFolderRefusesToSaveRatherThanStorePlain) {
    QTemporaryDir holder;
    // A regular file. A key folder under it can never be created, so protecting fails and nothing
    // is saved.
    const QString blocker = holder.path() + "/file-not-folder";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EnvOverride key_dir("KORVI_KEY_DIR", (blocker + "/keys").toUtf8());
    EXPECT_THROW(protect_token("tok"), StoreError);
    EXPECT_THROW(save_cloud_session("me@x.org", "tok", true), StoreError);
    EXPECT_FALSE(QFile::exists(session_path()));
}

#ifndef _WIN32
// A listening socket that accepts and never says a word, like a stuck bus.
class SilentSocket {
public:
    // Copies at most one byte less than sun_path holds, so the zero-initialised address stays
    // NUL-terminated. The socket never accepts, so a client connects through the backlog and then
    // waits for a reply that never comes.
    explicit SilentSocket(const QString &path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
        // True only when socket, bind and listen all succeed. The test asserts this before relying
        // on the socket.
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
              ::listen(fd_, 4) == 0;
    }
    ~SilentSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

// The key store is asked here (test switches off), but no bus can answer it:
// every case ends with the key file, and nothing waits past the deadline.
TEST_F(TokenProtectTest, KeyStoreThatCannotAnswerFallsBackToTheKeyFile) {
    QTemporaryDir run;
    const QString silent_path = run.path() + "/silent-bus";
    SilentSocket silent(silent_path);
    ASSERT_TRUE(silent.ok());

    // Unsetting both variables lets the key store actually be tried. A runtime folder with no bus
    // socket means the default lookup finds nothing either.
    EnvOverride testing_flag("KORVI_TESTING", std::nullopt);
    EnvOverride no_store("KORVI_NO_SECRET_SERVICE", std::nullopt);
    EnvOverride runtime("XDG_RUNTIME_DIR", run.path().toUtf8());  // holds no "bus"

    // Each session-bus address must still end in a token sealed with the key file.
    const std::pair<const char *, std::optional<QByteArray>> buses[] = {
        {"no session bus", std::nullopt},
        {"bus socket missing", ("unix:path=" + run.path() + "/no-such-socket").toUtf8()},
        {"transport we do not use", QByteArray("tcp:host=127.0.0.1,port=9")},
        {"bus that never answers", ("unix:path=" + silent_path).toUtf8()},
    };
    for (const auto &[what, address] : buses) {
        SCOPED_TRACE(what);
        EnvOverride bus("DBUS_SESSION_BUS_ADDRESS", address);
        // Forgetting cached keys each round makes every address be tried afresh, rather than
        // reusing the outcome of the previous round.
        forget_cached_token_keys();
        const std::string sealed = protect_token("tok-fallback");
        EXPECT_TRUE(sealed.starts_with("kwp1:file:")) << sealed;
        EXPECT_EQ(unprotect_token(sealed), "tok-fallback");
    }
}
#endif

}  // namespace
}  // namespace korvi::testing
