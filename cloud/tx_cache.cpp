#include "cloud/tx_cache.h"

namespace korvi {

void clear_cloud_tx_cache() {
    // The cloud store keeps its transaction cache here; nothing is cached yet.
}

}  // namespace korvi
