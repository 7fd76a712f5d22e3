/*
 * Holds a single process-wide entry (token, shared rows, fetch time) behind cache_mutex. Readers
 * get the rows only when the token matches and the entry is younger than CLOUD_TX_CACHE_TTL on the
 * clock that tx_cache_now reads. Storing replaces the whole entry, and clearing swaps it out so
 * the old rows are freed after the lock is released.
 */
#include "cloud/tx_cache.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

namespace korvi {

namespace {

struct TxCache {
    std::optional<std::string> token;
    SharedTxRows rows;
    double fetched_at = 0.0;
};

std::mutex cache_mutex;
TxCache cache;
// Null means the steady clock; being atomic, a test can swap the clock without taking cache_mutex.
constinit std::atomic<MonotonicSeconds> clock_{nullptr};

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MonotonicSeconds set_tx_cache_clock(MonotonicSeconds clock) { return clock_.exchange(clock); }

double tx_cache_now() {
    const MonotonicSeconds c = clock_.load();
    return c ? c() : steady_seconds();
}

SharedTxRows cached_cloud_tx_rows(const std::string &token) {
    // The time is read before locking, so a test clock never runs under the lock; rows stored at
    // 100.0 are returned at 107.9 but not at 108.0.
    const double now = tx_cache_now();
    std::lock_guard lock(cache_mutex);
    if (!cache.rows || cache.token != token || now - cache.fetched_at >= CLOUD_TX_CACHE_TTL) return nullptr;
    return cache.rows;
}

void store_cloud_tx_rows(const std::string &token, SharedTxRows rows, double fetched_at) {
    std::lock_guard lock(cache_mutex);
    // The entry is replaced as a whole, so a token is never paired with rows from another fetch.
    cache = TxCache{token, std::move(rows), fetched_at};
}

void clear_cloud_tx_cache() {
    TxCache old;
    {
        std::lock_guard lock(cache_mutex);
        std::swap(old, cache);
    }
    // The rows of `old` are released here, outside the lock.
}

}  // namespace korvi
