/*
 * Supplies the token sealing key from the desktop key store over the session bus, all under one
 * deadline of SECRET_SERVICE_DEADLINE_MS. The bus address is parsed first and probed with a raw
 * socket handshake, and only when a daemon answers does a private QtDBus connection open. talk()
 * then checks that the store already runs, opens a plain session, searches items by fixed
 * attributes and reads the first usable secret; with create it may store a new random key in the
 * unlocked default collection. A found key is cached, and a failure marks the store unusable until
 * forget_secret_service_key(); on Windows both functions are stubs.
 */
#include "cloud/secret_service.h"

#include <cstring>
#include <mutex>

#ifndef _WIN32
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace korvi {

#ifndef _WIN32

namespace {

// The Secret struct (oayays): session, algorithm parameters, value, content type.
struct SecretValue {
    // Filled from the OpenSession reply. With the plain algorithm, parameters stay empty and value
    // carries the raw key bytes.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString content_type;
};

// Field order must follow the oayays signature and match operator>> below, or marshalling of the
// struct fails.
QDBusArgument &operator<<(QDBusArgument &arg, const SecretValue &s) {
    arg.beginStructure();
    arg << s.session << s.parameters << s.value << s.content_type;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SecretValue &s) {
    arg.beginStructure();
    arg >> s.session >> s.parameters >> s.value >> s.content_type;
    arg.endStructure();
    return arg;
}

using Attributes = QMap<QString, QString>;

}  // namespace
}  // namespace korvi

// Must sit outside any namespace; without it QVariant::fromValue and qdbus_cast cannot carry
// SecretValue.
Q_DECLARE_METATYPE(korvi::SecretValue)

namespace korvi {
namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.secrets");
const QString SERVICE_PATH = QStringLiteral("/org/freedesktop/secrets");
const QString SERVICE_IFACE = QStringLiteral("org.freedesktop.Secret.Service");
const QString COLLECTION_IFACE = QStringLiteral("org.freedesktop.Secret.Collection");
const QString ITEM_IFACE = QStringLiteral("org.freedesktop.Secret.Item");

// Guards cached_key and store_unusable and is held across the whole exchange, so concurrent
// callers wait and then reuse the first result.
std::mutex state_mutex;
std::optional<TokenKey> cached_key;
bool store_unusable = false;  // once it failed, this process does not wait on it again

// Any non-empty value other than "0" counts as set, e.g. "1" or "yes" disable the store, "0" does
// not.
bool key_store_disabled() {
    auto on = [](const char *name) {
        QByteArray v = qgetenv(name);
        return !v.isEmpty() && v != "0";
    };
    return on("KORVI_NO_SECRET_SERVICE") || on("KORVI_TESTING");
}

// The same map is used for SearchItems and CreateItem, so a key created here is found by the next
// search.
Attributes key_attributes() {
    return {{QStringLiteral("application"), QStringLiteral("KorviWallet")},
            {QStringLiteral("purpose"), QStringLiteral("cloud-token-key")}};
}

// ---- Is a bus daemon there and answering? ---------------------------------
// Connecting through QtDBus to a socket that never answers blocks for good,
// and even blocks the exit of the process. So a short handshake of our own,
// under the deadline, comes first.

struct BusEndpoint {
    QString address;     // the one address QtDBus will be given
    QByteArray socket;   // file path or abstract name
    bool abstract = false;
};

// Without DBUS_SESSION_BUS_ADDRESS, falls back to $XDG_RUNTIME_DIR/bus, percent-encoded into an
// address. Returns the first unix: address carrying a path or abstract key, e.g.
// "unix:path=/run/user/1000/bus,guid=ab" gives socket "/run/user/1000/bus". Other transports are
// skipped, and so are unix addresses without such a key.
std::optional<BusEndpoint> session_bus_endpoint() {
    QString all = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (all.isEmpty()) {
        QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(runtime + "/bus")) return std::nullopt;
        all = "unix:path=" +
              QString::fromUtf8((runtime + "/bus").toUtf8().toPercentEncoding("/\\*", "~"));
    }
    for (const QString &address : all.split(';', Qt::SkipEmptyParts)) {
        if (!address.startsWith(QLatin1String("unix:"))) continue;
        for (const QString &pair : address.mid(5).split(',')) {
            qsizetype eq = pair.indexOf('=');
            // Skips pairs with no '=' and pairs with an empty key.
            if (eq <= 0) continue;
            QString key = pair.left(eq);
            QByteArray value = QByteArray::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
            // The whole address, not just the socket, is kept so QtDBus connects to exactly the
            // endpoint that was probed.
            if (key == QLatin1String("path")) return BusEndpoint{address, value, false};
            if (key == QLatin1String("abstract")) return BusEndpoint{address, value, true};
        }
    }
    return std::nullopt;
}

// Owns one descriptor and closes it on scope exit; copying is deleted so it is closed once. A
// negative value means nothing to close.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Restarts after EINTR with only the time still left. Returns false on timeout or error, or when
// poll reports only events other than those asked for, such as POLLHUP alone.
bool wait_for(int fd, short events, const QDeadlineTimer &deadline) {
    for (;;) {
        qint64 left = deadline.remainingTime();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return (p.revents & events) != 0;
        if (n == 0 || errno != EINTR) return false;
    }
}

bool bus_answers(const BusEndpoint &ep, const QDeadlineTimer &deadline) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // An abstract name goes after a leading NUL in sun_path; a path name starts at offset 0.
    const size_t lead = ep.abstract ? 1 : 0;  // abstract names start with a NUL
    const size_t size = static_cast<size_t>(ep.socket.size());
    // An empty name is rejected. The >= check keeps one byte free, for the path form's terminating
    // NUL.
    if (size == 0 || lead + size >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path + lead, ep.socket.constData(), size);
    // The path form counts its trailing NUL and the abstract form does not, since every byte is
    // part of the name: "/run/user/1000/bus" (18 bytes) gives offsetof(sun_path) + 19.
    auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + lead + size + (ep.abstract ? 0 : 1));

    // Non-blocking, so connect, send and recv never wait past the deadline.
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return false;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&addr), len) != 0) {
        // A pending connect is awaited for writability, and SO_ERROR then tells whether it
        // actually succeeded.
        if (errno != EINPROGRESS && errno != EAGAIN) return false;
        if (!wait_for(fd.get(), POLLOUT, deadline)) return false;
        int err = 0;
        socklen_t err_len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &err_len) != 0 || err != 0) return false;
    }

    // A client opens with one NUL byte and an AUTH line; a live daemon replies "OK <guid>".
    QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                       QByteArray::number(static_cast<qulonglong>(::getuid())).toHex() + "\r\n";
    // Loops over partial sends. MSG_NOSIGNAL turns a closed peer into an error return rather than
    // SIGPIPE.
    qsizetype sent = 0;
    while (sent < hello.size()) {
        ssize_t n = ::send(fd.get(), hello.constData() + sent, static_cast<size_t>(hello.size() - sent),
                           MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd.get(), POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    QByteArray reply;
    // Reads until a CRLF arrives or 512 bytes pile up; end of stream before that means no live
    // daemon.
    while (!reply.contains("\r\n") && reply.size() < 512) {
        if (!wait_for(fd.get(), POLLIN, deadline)) return false;
        char buf[256];
        ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n > 0) reply.append(buf, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    }
    // Any other reply, such as "REJECTED EXTERNAL", counts as no bus. The socket is simply closed
    // by Fd without finishing the handshake.
    return reply.startsWith("OK ");
}

// ---- The exchange with the key store -------------------------------------

enum class Outcome { found, absent, failed };

// Each link gets a fresh connection name from the counter, so connectToBus opens a new connection
// instead of reusing one under a shared name. The destructor drops it.
class BusLink {
public:
    explicit BusLink(const QString &address)
        : name_(QStringLiteral("korvi-secret-service-%1").arg(++counter_)),
          bus_(QDBusConnection::connectToBus(address, name_)) {}
    ~BusLink() { QDBusConnection::disconnectFromBus(name_); }  // also ends the secret session
    BusLink(const BusLink &) = delete;
    BusLink &operator=(const BusLink &) = delete;
    QDBusConnection &bus() { return bus_; }

private:
    static inline std::atomic<int> counter_{0};
    QString name_;
    QDBusConnection bus_;
};

// Keeps references to the bus and the deadline, so it must not outlive either. Each call gets only
// the time still left, so all calls together stay within the one deadline.
class Caller {
public:
    Caller(QDBusConnection &bus, const QDeadlineTimer &deadline) : bus_(bus), deadline_(deadline) {}

    // The reply's arguments, or nothing on an error or when the time is up.
    std::optional<QVariantList> call(const QString &service, const QString &path, const QString &iface,
                                     const QString &method, const QVariantList &args,
                                     qsizetype min_args = 1) {
        qint64 left = deadline_.remainingTime();
        if (left <= 0) return std::nullopt;
        QDBusMessage msg = QDBusMessage::createMethodCall(service, path, iface, method);
        msg.setArguments(args);
        QDBusMessage reply = bus_.call(msg, QDBus::Block, static_cast<int>(left));
        // The min_args check lets callers index reply arguments up to min_args - 1 without a
        // bounds test.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < min_args)
            return std::nullopt;
        return reply.arguments();
    }

private:
    QDBusConnection &bus_;
    const QDeadlineTimer &deadline_;
};

// Copies only an exact key-size secret; any other length leaves key untouched and returns false.
bool take_key(const QByteArray &bytes, TokenKey &key) {
    if (bytes.size() != static_cast<qsizetype>(key.size())) return false;
    std::memcpy(key.data(), bytes.constData(), key.size());
    return true;
}

// Zeroes transient copies of key bytes held in QByteArray buffers.
void wipe(QByteArray &bytes) {
    if (!bytes.isEmpty()) sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

// found means key is filled, and absent means no item exists and create was false. Every other
// path returns failed.
Outcome talk(QDBusConnection &bus, const QDeadlineTimer &deadline, bool create, TokenKey &key) {
    Caller c(bus, deadline);
    // Only a key store that already runs: starting one by bus activation may
    // bring up a "create a keyring" prompt.
    auto owner = c.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameHasOwner", {SERVICE});
    // NameHasOwner is asked first because any call to the service name would otherwise start it by
    // activation.
    if (!owner || !owner->at(0).toBool()) return Outcome::failed;

    // The "plain" algorithm takes an empty string as input. The session path is the reply's second
    // argument, so two arguments are required.
    auto opened = c.call(SERVICE, SERVICE_PATH, SERVICE_IFACE, "OpenSession",
                         {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))}, 2);
    if (!opened) return Outcome::failed;
    const auto session = qdbus_cast<QDBusObjectPath>(opened->at(1));

    auto found = c.call(SERVICE, SERVICE_PATH, SERVICE_IFACE, "SearchItems",
                        {QVariant::fromValue(key_attributes())}, 2);
    if (!found) return Outcome::failed;
    // SearchItems replies with unlocked paths first and locked paths second.
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found->at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(found->at(1));
    // The first unlocked item with a key-size secret wins, and wrong-size items are skipped. A
    // GetSecret failure ends the whole exchange as failed.
    for (const QDBusObjectPath &item : unlocked) {
        auto secret = c.call(SERVICE, item.path(), ITEM_IFACE, "GetSecret", {QVariant::fromValue(session)});
        if (!secret) return Outcome::failed;
        auto value = qdbus_cast<SecretValue>(secret->at(0));
        bool ok = take_key(value.value, key);
        wipe(value.value);
        if (ok) return Outcome::found;
    }
    // A key behind a locked keyring would need the unlock prompt: never asked.
    if (!locked.isEmpty()) return Outcome::failed;
    // Absent is not recorded as a failure, so a later call with create can still store a key.
    if (!create) return Outcome::absent;

    // A missing default collection comes back as "/" or empty, and either one ends the exchange.
    auto alias = c.call(SERVICE, SERVICE_PATH, SERVICE_IFACE, "ReadAlias", {QStringLiteral("default")});
    if (!alias) return Outcome::failed;
    const QString collection = qdbus_cast<QDBusObjectPath>(alias->at(0)).path();
    if (collection.isEmpty() || collection == QLatin1String("/")) return Outcome::failed;
    // Properties.Get wraps the value in a variant, hence the qdbus_cast to QVariant before toBool.
    auto is_locked = c.call(SERVICE, collection, "org.freedesktop.DBus.Properties", "Get",
                            {COLLECTION_IFACE, QStringLiteral("Locked")});
    if (!is_locked || qdbus_cast<QVariant>(is_locked->at(0)).toBool()) return Outcome::failed;

    // The new key is written into the caller's buffer before creation succeeds. On failure the
    // caller zeroes it and never caches it.
    randombytes_buf(key.data(), key.size());
    QVariantMap props{
        {QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("KorviWallet cloud token key")},
        {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(key_attributes())}};
    SecretValue secret{session, {}, QByteArray(reinterpret_cast<const char *>(key.data()),
                                               static_cast<qsizetype>(key.size())),
                       QStringLiteral("application/octet-stream")};
    // The third argument, replace = false, means an existing item is not overwritten. The reply
    // gives the new item path, then a prompt path.
    auto created = c.call(SERVICE, collection, COLLECTION_IFACE, "CreateItem",
                          {props, QVariant::fromValue(secret), false}, 2);
    wipe(secret.value);
    if (!created) return Outcome::failed;
    // A store that wants to prompt before creating the item gets no prompt.
    const QString item = qdbus_cast<QDBusObjectPath>(created->at(0)).path();
    const QString prompt = qdbus_cast<QDBusObjectPath>(created->at(1)).path();
    // A prompt path of "/" means no prompt is needed; anything else counts as failure.
    if (prompt != QLatin1String("/") || item.isEmpty() || item == QLatin1String("/")) return Outcome::failed;
    return Outcome::found;
}

void register_types() {
    // A function-local static registers the types once per process, and its initialisation is
    // thread-safe.
    static const bool done = [] {
        qDBusRegisterMetaType<SecretValue>();
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    (void)done;
}

}  // namespace

std::optional<TokenKey> secret_service_key(bool create) {
    // Checked before taking the lock, so a disabled store never waits on another thread's
    // exchange.
    if (key_store_disabled()) return std::nullopt;
    std::lock_guard lock(state_mutex);
    if (cached_key) return cached_key;
    // After one failure nothing is tried again until forget_secret_service_key() resets the flag.
    if (store_unusable) return std::nullopt;

    // One timer covers the socket probe and every D-Bus call together.
    const QDeadlineTimer deadline(SECRET_SERVICE_DEADLINE_MS);
    Outcome outcome = Outcome::failed;
    TokenKey key{};
    if (auto endpoint = session_bus_endpoint(); endpoint && bus_answers(*endpoint, deadline)) {
        register_types();
        BusLink link(endpoint->address);
        // If QtDBus cannot connect, outcome stays failed and the store is marked unusable.
        if (link.bus().isConnected()) outcome = talk(link.bus(), deadline, create, key);
    }
    // Absent changes neither the cache nor the flag.
    if (outcome == Outcome::found) cached_key = key;
    else if (outcome == Outcome::failed) store_unusable = true;
    // Only the local copy is zeroed; cached_key keeps its own copy.
    sodium_memzero(key.data(), key.size());
    return cached_key;
}

void forget_secret_service_key() {
    std::lock_guard lock(state_mutex);
    // The cached bytes are zeroed before the optional is reset, so they do not linger in memory.
    if (cached_key) sodium_memzero(cached_key->data(), cached_key->size());
    cached_key.reset();
    store_unusable = false;
}

#else  // _WIN32: the data-protection API takes this role.

// On Windows the data-protection API takes this role, so there is never a key-store key here.
std::optional<TokenKey> secret_service_key(bool) { return std::nullopt; }
void forget_secret_service_key() {}

#endif

}  // namespace korvi
