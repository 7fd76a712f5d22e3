#include "store/sync_export.h"

#include "store/store_error.h"

namespace korvi {

nlohmann::ordered_json build_cloud_sync_export() { throw StoreError("sync export is not available yet"); }

LocalSyncCounts get_local_sync_counts() { return {}; }

}  // namespace korvi
