#pragma once
// The short-lived cache of cloud transactions shared by the cloud store operations.

namespace korvi {

// Empties the cache; called whenever the session changes.
void clear_cloud_tx_cache();

}  // namespace korvi
