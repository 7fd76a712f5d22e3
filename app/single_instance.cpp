/*
 * Keeps one copy of the program running by holding a TCP listener on a loopback port. The first
 * process to bind and listen gets an InstanceLock, and its destructor closes the socket. A later
 * process fails to bind and gets nullptr. The handle is stored as long long, so the header needs
 * no platform socket types.
 */
#include "app/single_instance.h"

#include "app/constants.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_t = SOCKET;
static void close_socket(socket_t s) { closesocket(s); }
static constexpr socket_t bad_socket = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using socket_t = int;
static void close_socket(socket_t s) { ::close(s); }
static constexpr socket_t bad_socket = -1;
#endif

namespace korvi {

InstanceLock::~InstanceLock() { close_socket(static_cast<socket_t>(socket_)); }

std::unique_ptr<InstanceLock> ensure_single_instance(int port) {
#ifdef _WIN32
    // WSAStartup runs once per process through this static initializer; if it fails, every call
    // returns nullptr.
    static const bool wsa_ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!wsa_ready) return nullptr;
#endif
    socket_t s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == bad_socket) return nullptr;
#ifndef _WIN32
    // The port is released at exit; without this a just-closed copy could
    // keep it in TIME_WAIT. Linux still refuses a second listener.
    int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#else
    BOOL exclusive = TRUE;
    // Exclusive use stops another process from binding the same port alongside this one, so the
    // bind below fails for a second copy.
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
#endif
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Nothing ever accepts on this socket; holding the bound listener is the lock. Any failure
    // here, not only a taken port, returns nullptr.
    if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(s, 1) != 0) {
        close_socket(s);
        return nullptr;
    }
    return std::make_unique<InstanceLock>(static_cast<long long>(s));
}

std::unique_ptr<InstanceLock> ensure_single_instance() { return ensure_single_instance(single_instance_port()); }

}  // namespace korvi
