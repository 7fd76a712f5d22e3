#pragma once
// The sync document: the whole local ledger as one JSON object for the first
// upload to a cloud account or a file. Always read from the local database,
// never through the cloud store, whatever the mode.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace korvi {

// Members in order: wallets, categories, transactions, debts, budgets, settings.
nlohmann::ordered_json build_cloud_sync_export();

struct LocalSyncCounts {
    std::int64_t wallets = 0;
    std::int64_t categories = 0;
    std::int64_t transactions = 0;
    std::int64_t debts = 0;
    std::int64_t budgets = 0;
};
LocalSyncCounts get_local_sync_counts();

}  // namespace korvi
