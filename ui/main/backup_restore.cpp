/*
 * Runs the Backup and Restore actions of the window. Each one checks its precondition, asks for a
 * path through the window's dialogs, hands that path to the store and reports the result in a box.
 * Store failures arrive as exceptions and become an error box with their message. An empty path
 * from a cancelled dialog ends the action silently. restore_data returns true only once the store
 * call has returned without throwing, which tells the caller to read everything again.
 */
#include "ui/main/backup_restore.h"

#include <QFileInfo>

#include "app/dialogs.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "store/backups.h"
#include "store/clock.h"
#include "store/paths.h"
#include "store/store_error.h"

namespace korvi {

void backup_data(const WindowContext &ctx) {
    QWidget *window = ctx.window();
    // Without a database file there is nothing to copy, so the save dialog never opens.
    if (!QFileInfo::exists(db_file())) {
        ctx.dialogs().info(window, "No data", "No data to backup yet.");
        return;
    }
    // The proposed name is derived from the store clock's current time.
    const QString path = ctx.dialogs().save_file(window, "Backup", proposed_backup_name(clock()->now()),
                                             "Database backup (*.db)", "db");
    if (path.isEmpty()) return;
    try {
        copy_database_to(path);
    } catch (const std::exception &e) {
        ctx.dialogs().error(window, "Backup failed", QString::fromUtf8(e.what()));
        return;
    }
    ctx.dialogs().info(window, "Backup complete", "Backup saved to:\n" + path);
}

bool restore_data(const WindowContext &ctx) {
    QWidget *window = ctx.window();
    // This is checked before the confirmation, so a Synced user is never asked to confirm a
    // restore that cannot run.
    if (is_cloud_mode()) {
        ctx.dialogs().info(window, "Cloud Sync",
                       "Local backup restore is disabled while Synced.\nSign out first to restore a local database "
                       "backup.\n(Cloud data is not changed by a local .db restore.)");
        return false;
    }
    // The question comes before the file picker, so answering No ends the action before any file
    // is chosen.
    if (!ctx.dialogs().ask_yes_no(window, "Confirm restore",
                              "Restoring will replace all current data with the backup file.\nThis cannot be "
                              "undone. Continue?"))
        return false;
    const QString path = ctx.dialogs().open_file(window, "Restore", "Database backup (*.db)");
    if (path.isEmpty()) return false;
    try {
        restore_database_from(path);
    } catch (const std::exception &e) {
        ctx.dialogs().error(window, "Restore failed", QString::fromUtf8(e.what()));
        return false;
    }
    ctx.dialogs().info(window, "Restore complete",
                   "Data restored successfully.\nThe app will now refresh.\n\nYour previous data was saved to the "
                   "backups folder\n(pre_restore_...) in case you need it back.");
    return true;
}

}  // namespace korvi
