#pragma once
// The Backup and Restore actions of the actions panel.

namespace korvi {

class WindowContext;

// Copies the ledger to a file the user chooses.
void backup_data(const WindowContext &ctx);
// After a question, replaces the ledger with a chosen backup (refused with
// the reason when the file or the safety copy fails). True when it did: the
// window must then read everything again.
bool restore_data(const WindowContext &ctx);

}  // namespace korvi
