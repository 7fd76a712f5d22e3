#pragma once
// The short-lived cache of cloud transactions shared by the cloud store
// operations: the rows of one token, kept for 8 seconds so that the many
// figures of one task cost one fetch. Every member is read and replaced under
// one lock, which is never held while pages are fetched.

#include <memory>
#include <string>
#include <vector>

#include "store/records.h"

namespace korvi {

// Rows are handed out shared and never modified once stored.
using SharedTxRows = std::shared_ptr<const std::vector<TransactionRow>>;

inline constexpr double CLOUD_TX_CACHE_TTL = 8.0;  // seconds

// Seconds on a monotonic clock; tests install one of their own (nullptr
// restores the steady clock). Returns the clock it replaces.
using MonotonicSeconds = double (*)();
MonotonicSeconds set_tx_cache_clock(MonotonicSeconds clock);
double tx_cache_now();

// The cached rows when they were fetched with `token` less than the TTL ago;
// otherwise nullptr.
SharedTxRows cached_cloud_tx_rows(const std::string &token);
// Replaces the cache: the rows of `token` from a fetch that began at `fetched_at`.
void store_cloud_tx_rows(const std::string &token, SharedTxRows rows, double fetched_at);

// Empties the cache; called whenever the session changes and after every
// change the service makes to the transactions.
void clear_cloud_tx_cache();

}  // namespace korvi
