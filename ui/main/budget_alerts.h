#pragma once
// Budget alerts: at most one warning per category, threshold (80 %, 100 %)
// and month, after every change of data.

namespace korvi {

class WindowContext;

// Shows the warnings due now in one box (local mode: from the in-memory
// ledger as the window last refreshed it; cloud mode: read on a worker,
// quietly; a failure shows nothing).
void check_budget_alerts(const WindowContext &ctx);

}  // namespace korvi
