// The Backup and Restore actions of the actions panel.

#include <QFileInfo>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "cloud/session.h"
#include "store/backups.h"
#include "store/clock.h"
#include "store/paths.h"
#include "store/store_error.h"

namespace korvi {

void KorviWallet::backup_data() {
    if (!QFileInfo::exists(db_file())) {
        dialogs().info(this, "No data", "No data to backup yet.");
        return;
    }
    const QString path = dialogs().save_file(this, "Backup", proposed_backup_name(clock()->now()),
                                             "Database backup (*.db)", "db");
    if (path.isEmpty()) return;
    try {
        copy_database_to(path);
    } catch (const std::exception &e) {
        dialogs().error(this, "Backup failed", QString::fromUtf8(e.what()));
        return;
    }
    dialogs().info(this, "Backup complete", "Backup saved to:\n" + path);
}

void KorviWallet::restore_data() {
    if (is_cloud_mode()) {
        dialogs().info(this, "Cloud Sync",
                       "Local backup restore is disabled while Synced.\nSign out first to restore a local database "
                       "backup.\n(Cloud data is not changed by a local .db restore.)");
        return;
    }
    if (!dialogs().ask_yes_no(this, "Confirm restore",
                              "Restoring will replace all current data with the backup file.\nThis cannot be "
                              "undone. Continue?"))
        return;
    const QString path = dialogs().open_file(this, "Restore", "Database backup (*.db)");
    if (path.isEmpty()) return;
    try {
        restore_database_from(path);
    } catch (const std::exception &e) {
        dialogs().error(this, "Restore failed", QString::fromUtf8(e.what()));
        return;
    }
    dialogs().info(this, "Restore complete",
                   "Data restored successfully.\nThe app will now refresh.\n\nYour previous data was saved to the "
                   "backups folder\n(pre_restore_...) in case you need it back.");
    refresh_all();
}

}  // namespace korvi
