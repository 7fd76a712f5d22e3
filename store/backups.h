#pragma once
// Copies of the local database: the daily automatic copy, manual backups and
// restore. Dialogs live with the actions panel; these are the file operations.

#include <QDateTime>
#include <QString>

namespace korvi {

inline constexpr int AUTO_BACKUP_KEEP = 7;

// "auto_YYYY-MM-DD.db" for today, unless it exists; then prunes to the newest
// seven automatic copies. Never throws.
void auto_backup();

// A consistent copy of tracker.db at `dest` (written under a temporary name,
// then renamed; the modification time of tracker.db is kept). Throws
// StoreError with the reason on failure.
void copy_database_to(const QString &dest);

// "korviwallet_backup_YYYYMMDD_HHMMSS.db" for the given moment.
QString proposed_backup_name(const QDateTime &at);

// Copies tracker.db to backups/pre_restore_YYYYMMDD_HHMMSS.db and returns the
// path; an empty text when there is no tracker.db. Throws StoreError with the
// reason when the copy cannot be made.
QString make_pre_restore_copy();

// Checks `source` (an SQLite database that passes a quick integrity check and
// has a transactions table), copies it next to tracker.db, brings that copy up
// to date and checks every table and column the store reads, saves the
// current database aside, and only then puts the copy in place atomically.
// Throws StoreError with a clear reason when the file is refused or the
// current database cannot be saved aside; tracker.db is then untouched.
void restore_database_from(const QString &source);

}  // namespace korvi
