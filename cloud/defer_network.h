#pragma once
// _defer_cloud_network: true only while the main window builds its sections in
// cloud mode, so that building never waits on the network. The cloud store's
// list reads (categories, wallets, debts, transactions, budgets) answer empty
// while it is set. It lives here, beside the cloud store that reads it; the
// window (a layer above) sets it.

#include <atomic>

namespace korvi {

inline std::atomic<bool> _defer_cloud_network{false};

}  // namespace korvi
