#include "store/backups.h"
#include "store/ledger_state.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "store/clock.h"
#include "store/db.h"
#include "store/myanmar_text.h"
#include "store/paths.h"
#include "store/rates.h"
#include "store/schema.h"
#include "store/store_error.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

fs::path to_path(const QString &s) { return fs::path(s.toStdU16String()); }

struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

SqliteHandle open_db(const QString &uri_or_path, int flags) {
    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(uri_or_path.toUtf8().constData(), &raw, flags, nullptr);
    SqliteHandle h(raw);
    if (rc != SQLITE_OK) throw StoreError(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_busy_timeout(raw, 5000);
    return h;
}

// A file being written (a staged restore, a backup's part) and whatever
// SQLite kept beside it, removed on every way out; after the rename into
// place there is nothing left under these names.
class StagedFile {
public:
    explicit StagedFile(QString path) : path_(std::move(path)) { remove(); }
    ~StagedFile() { remove(); }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;
    const QString &path() const { return path_; }

private:
    void remove() const {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path_ + suffix);
    }
    QString path_;
};

// Copies the live database through SQLite's backup API, so committed changes
// still in the write-ahead log are included and a concurrent writer cannot
// tear the copy. Written to "<dest>.part" and renamed into place; a copy that
// fails leaves neither the part nor its journal behind.
void snapshot_to(const QString &db_path, const QString &dest) {
    StagedFile part(dest + ".part");
    try {
        auto src = open_db(db_path, SQLITE_OPEN_READWRITE);
        // Fold the log back first so the file on disk is complete as well.
        sqlite3_wal_checkpoint_v2(src.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        {
            auto dst = open_db(part.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup *b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
            if (!b) throw StoreError(sqlite3_errmsg(dst.get()));
            int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) throw StoreError(sqlite3_errstr(rc));
            // A backup is one self-contained file: no log beside it. A copy
            // that cannot be made one is no backup.
            rc = sqlite3_exec(dst.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(dst.get()));
        }
        std::error_code ec;
        fs::last_write_time(to_path(part.path()), fs::last_write_time(to_path(db_path)), ec);
        fs::rename(to_path(part.path()), to_path(dest));
    } catch (const fs::filesystem_error &e) {
        throw StoreError(e.code().message());
    }
}

void checkpoint_truncate(const QString &db_path) {
    try {
        auto db = open_db(db_path, SQLITE_OPEN_READWRITE);
        sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    } catch (const StoreError &) {
        // Nothing to fold back into a file we cannot open.
    }
}

void check_restore_source(const QString &source) {
    if (!QFileInfo(source).isFile()) throw StoreError("The file does not exist.");
    // Read exactly the bytes that will be copied: immutable ignores any log
    // beside the chosen file and never writes next to it.
    QString uri = QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                  "?mode=ro&immutable=1";
    SqliteHandle db;
    try {
        db = open_db(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    } catch (const StoreError &) {
        throw StoreError("The file is not a KorviWallet database.");
    }
    sqlite3_stmt *st = nullptr;
    auto query_text = [&](const char *sql) -> std::optional<std::string> {
        if (sqlite3_prepare_v2(db.get(), sql, -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_finalize);
        if (sqlite3_step(st) != SQLITE_ROW) return std::string();
        const auto *t = sqlite3_column_text(st, 0);
        return std::string(t ? reinterpret_cast<const char *>(t) : "");
    };
    auto check = query_text("PRAGMA quick_check");
    if (!check) throw StoreError("The file is not a KorviWallet database.");
    if (*check != "ok") throw StoreError("The backup file is damaged (integrity check failed).");
    auto has_tx = query_text("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'transactions'");
    if (!has_tx || has_tx->empty()) throw StoreError("The file is not a KorviWallet database (no transactions table).");
}

StoreError not_a_ledger(const std::string &reason) {
    return StoreError("The file is not a KorviWallet database (" + reason + ").");
}

// Brings the staged copy up to date exactly as a start would, then checks
// every table and column the store reads, so a file that would fail later
// never replaces tracker.db.
void check_staged_copy(const QString &staged) {
    try {
        Db db(staged);
        try {
            migrate_database(db);
        } catch (const DbError &e) {
            // Name what is missing when that is why the migration failed.
            throw not_a_ledger(missing_schema(db).value_or(e.what()));
        }
        if (auto missing = missing_schema(db)) throw not_a_ledger(*missing);
    } catch (const DbError &e) {
        throw not_a_ledger(e.what());
    }
}

// Notes and names of people in a restored ledger as the ledger keeps typed
// text: a backup from a Zawgyi keyboard then searches like the rest. Names
// of categories and wallets are kept as they are: rows and budgets refer to them.
void keep_free_text_in_unicode(Db &db) {
    WriteTransaction tx(db);
    const std::pair<std::string_view, std::string_view> columns[] = {
        {"transactions", "note"}, {"debts", "note"}, {"debts", "person"}};
    for (const auto &[table, column] : columns) {
        const std::string where = std::string(" FROM ") + std::string(table) + " WHERE " + std::string(column);
        std::vector<std::pair<std::int64_t, std::string>> changed;
        auto read = db.prepare("SELECT id, " + std::string(column) + where + " IS NOT NULL");
        while (read.step()) {
            const std::string text = read.text(1);
            if (!has_myanmar_text(text)) continue;
            std::string kept = unicode_myanmar(text);
            if (kept != text) changed.emplace_back(read.int64(0), std::move(kept));
        }
        auto write = db.prepare("UPDATE " + std::string(table) + " SET " + std::string(column) + " = ? WHERE id = ?");
        for (const auto &[id, text] : changed) {
            write.bind_all(text, id).run();
            write.reset();
        }
    }
    tx.commit();
}

}  // namespace

void auto_backup() {
    try {
        if (!QFileInfo::exists(db_file())) return;
        QDir dir(backup_dir());
        if (!dir.mkpath(".")) return;
        QString target = dir.filePath("auto_" + today().toString("yyyy-MM-dd") + ".db");
        if (!QFileInfo::exists(target)) {
            try {
                snapshot_to(db_file(), target);
            } catch (const std::exception &) {
                // The start goes on without today's copy.
            }
        }
        QStringList autos = dir.entryList({"auto_*.db"}, QDir::Files, QDir::Name);
        std::sort(autos.begin(), autos.end());
        for (qsizetype i = 0; i + AUTO_BACKUP_KEEP < autos.size(); ++i) QFile::remove(dir.filePath(autos[i]));
    } catch (...) {
        // Never reaches the user.
    }
}

void copy_database_to(const QString &dest) {
    if (!QFileInfo::exists(db_file())) throw StoreError("No data to backup yet.");
    snapshot_to(db_file(), dest);
}

QString proposed_backup_name(const QDateTime &at) {
    return "korviwallet_backup_" + at.toString("yyyyMMdd_HHmmss") + ".db";
}

QString make_pre_restore_copy() {
    if (!QFileInfo::exists(db_file())) return {};
    const QString failed = "Could not save a copy of the current data in the backups folder: ";
    QDir dir(backup_dir());
    if (!dir.mkpath(".")) throw StoreError((failed + "cannot create " + QDir::toNativeSeparators(backup_dir())).toStdString());
    QString target = dir.filePath("pre_restore_" + clock()->now().toString("yyyyMMdd_HHmmss") + ".db");
    try {
        snapshot_to(db_file(), target);
    } catch (const std::exception &e) {
        throw StoreError(failed.toStdString() + e.what());
    }
    return target;
}

void restore_database_from(const QString &source) {
    check_restore_source(source);
    // The in-memory ledger lets go of the file before it is swapped.
    ledger_state().mark_stale();

    const QString db = db_file();
    StagedFile staged(db + ".restore");
    if (!QFile::copy(source, staged.path())) throw StoreError("Could not copy the backup file next to the database.");
    QFile(staged.path()).setPermissions(QFile(staged.path()).permissions() | QFileDevice::WriteOwner);
    check_staged_copy(staged.path());
    {
        Db restored(staged.path());
        keep_free_text_in_unicode(restored);
    }
    // Without a copy of the current data there is no restore.
    make_pre_restore_copy();

    // Empty the current log so nothing of the old database can be replayed
    // onto the new one, then swap the files in one rename.
    checkpoint_truncate(db);
    std::error_code ec;
    fs::rename(to_path(staged.path()), to_path(db), ec);
    if (ec) throw StoreError("Could not replace the database: " + ec.message());
    QFile::remove(db + "-wal");
    QFile::remove(db + "-shm");
    init_db();  // already migrated; switches the file to write-ahead logging
    clear_rate_cache();
}

}  // namespace korvi
