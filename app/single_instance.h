#pragma once
// One copy of the program per user: a listening socket on a loopback port.

#include <memory>

namespace korvi {

class InstanceLock {
public:
    explicit InstanceLock(long long socket) : socket_(socket) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

private:
    long long socket_;
};

// The held socket, or nothing when another process listens on the port.
std::unique_ptr<InstanceLock> ensure_single_instance(int port);
std::unique_ptr<InstanceLock> ensure_single_instance();  // SINGLE_INSTANCE_PORT

}  // namespace korvi
