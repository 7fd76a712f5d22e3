// Notes the call chain of every throw in this program's own code, keyed by
// the exception object's address (read back by throw_trace.cpp). Kept apart
// from <cxxabi.h>: the runtime's entry is defined here with the signature the
// compiler itself declares for it.
#include "app/throw_hook.h"

#if KORVI_THROW_HOOK
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <mutex>

namespace korvi::detail {

namespace {

struct ThrowRecord {
    const void *object = nullptr;
    std::array<void *, MAX_THROW_FRAMES> frames{};
    int depth = 0;
};

// The last few throws of any thread: an exception made on a worker is
// reported on the interface thread.
struct ThrowLog {
    std::mutex lock;
    std::array<ThrowRecord, 16> records;
    std::size_t next = 0;
};

ThrowLog &throw_log() {
    static ThrowLog *log = new ThrowLog;  // never destroyed: threads may throw during exit
    return *log;
}

void note_throw(const void *object) {
    ThrowRecord rec;
    rec.object = object;
    rec.depth = backtrace(rec.frames.data(), MAX_THROW_FRAMES);
    ThrowLog &log = throw_log();
    std::lock_guard guard(log.lock);
    log.records[log.next++ % log.records.size()] = rec;
}

}  // namespace

int recorded_throw(const void *object, void **frames) {
    if (!object) return 0;
    ThrowLog &log = throw_log();
    std::lock_guard guard(log.lock);
    // Newest first: an address can be reused by a later exception.
    for (std::size_t i = 1; i <= log.records.size() && i <= log.next; ++i) {
        const ThrowRecord &r = log.records[(log.next - i) % log.records.size()];
        if (r.object != object) continue;
        // Frames 0 and 1 are note_throw and the hook below.
        int n = 0;
        for (int f = 2; f < r.depth; ++f) frames[n++] = r.frames[f];
        return n;
    }
    return 0;
}

}  // namespace korvi::detail

// The C++ runtime's entry for `throw`: note the frames, then hand over.
extern "C" void __cxa_throw(void *object, void *type, void (*destroy)(void *)) {
    using Real = void (*)(void *, void *, void (*)(void *));
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_throw"));
    korvi::detail::note_throw(object);
    real(object, type, destroy);
    std::abort();  // the runtime's throw does not return
}

#else

namespace korvi::detail {
int recorded_throw(const void *, void **) { return 0; }
}  // namespace korvi::detail

#endif
