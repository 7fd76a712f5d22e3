#pragma once
// A SQLite VFS for tests that fails reads, writes, syncs or deletions after a
// given number of calls, the way SQLite's own test suite injects I/O errors.
// While one exists it is the default VFS, so every connection the store opens
// goes through it; it forwards everything else to the platform's VFS.

#include <atomic>
#include <memory>

struct sqlite3_vfs;

namespace korvi::testing {

enum class IoCall { read, write, sync, remove };
inline constexpr IoCall ALL_IO_CALLS[] = {IoCall::read, IoCall::write, IoCall::sync, IoCall::remove};
const char *io_call_name(IoCall call);

class FaultVfs {
public:
    FaultVfs();   // registers itself as the default VFS
    ~FaultVfs();  // unregisters; the platform's VFS is the default again
    FaultVfs(const FaultVfs &) = delete;
    FaultVfs &operator=(const FaultVfs &) = delete;

    // From now on, calls of `call` succeed `n` more times and every later one
    // fails (a disk that has gone bad stays bad until clear()).
    void fail_after(IoCall call, int n);
    void clear();      // no more faults
    bool fired() const { return m_fired.load(); }  // a call failed since fail_after

    // The one instance while it exists (the SQLite callbacks find it here).
    static FaultVfs *current();
    bool should_fail(IoCall call);  // counts the call

private:
    std::atomic<int> m_kind{-1};
    std::atomic<int> m_left{0};
    std::atomic<bool> m_fired{false};
    std::unique_ptr<sqlite3_vfs> m_vfs;
};

}  // namespace korvi::testing
