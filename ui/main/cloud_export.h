#pragma once
// "Export for Cloud Sync": the sync document of the local ledger saved to a
// JSON file of the user's choice. No request; works in every sign-in state.

namespace korvi {

class WindowContext;

void export_cloud_sync(const WindowContext &ctx);

}  // namespace korvi
