#include "store/store_mode.h"

#include <atomic>

namespace korvi {

namespace {
// Constant-initialised, so a probe installed from another file's static
// initialiser is never overwritten by this one's.
constinit std::atomic<StoreModeProbe> probe_{nullptr};
}  // namespace

StoreModeProbe set_store_mode_probe(StoreModeProbe probe) { return probe_.exchange(probe); }

bool store_is_cloud_mode() {
    const StoreModeProbe probe = probe_.load();
    return probe && probe();
}

}  // namespace korvi
