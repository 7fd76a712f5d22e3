/*
 * Builds the schema script for one back-end. One template of tables and indexes, with {ID}, {INT},
 * {REAL} and {PAGE_INDEX} tokens, is rewritten for SQLite or PostgreSQL, and that back-end's
 * trigger script is appended. Each statement is guarded (IF NOT EXISTS, DROP IF EXISTS, CREATE OR
 * REPLACE, or a pg_trigger check), so the script can run again on an existing database. The
 * triggers tie tx_versions and page_anchors to the transactions table: an insert, a delete or a
 * key-changing update bumps the user's version and deletes that user's anchors, so no anchor
 * outlives the row order it was taken from.
 */
#include "server/schema.h"

namespace korvi::cloud {

namespace {

// Every record carries user_id; ids come from one sequence per table and are
// never reused, so a session of a removed user can be told apart.
constexpr const char *SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS users (
  id {ID}, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
  must_change_password {INT} NOT NULL DEFAULT 0, created_at TEXT NOT NULL,
  migrated {INT} NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY, user_id {INT} NOT NULL, created_at {INT} NOT NULL, last_used {INT} NOT NULL);
CREATE INDEX IF NOT EXISTS idx_sessions_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS login_failures (id {ID}, email TEXT NOT NULL, at {INT} NOT NULL);
CREATE INDEX IF NOT EXISTS idx_login_failures ON login_failures(email, at);
CREATE INDEX IF NOT EXISTS idx_login_failures_at ON login_failures(at);
CREATE TABLE IF NOT EXISTS wallets (
  id {ID}, user_id {INT} NOT NULL, name TEXT NOT NULL, sort_order {INT} NOT NULL DEFAULT 0,
  UNIQUE(user_id, name));
CREATE TABLE IF NOT EXISTS categories (
  id {ID}, user_id {INT} NOT NULL, type TEXT NOT NULL, name TEXT NOT NULL, sort_order {INT} NOT NULL DEFAULT 0,
  UNIQUE(user_id, type, name));
CREATE TABLE IF NOT EXISTS transactions (
  id {ID}, user_id {INT} NOT NULL, date TEXT NOT NULL, type TEXT NOT NULL, category TEXT NOT NULL,
  wallet TEXT NOT NULL, amount {REAL} NOT NULL, note TEXT, currency TEXT NOT NULL DEFAULT 'Ks', created_at TEXT);
-- Pages are read in (user_id, date, id) order. On SQLite the index carries
-- every other column too, so a page is one ordered walk of the index without
-- a lookup into the table per row; it replaces the narrower index of earlier
-- versions. On PostgreSQL it holds the key only (see schema_script).
DROP INDEX IF EXISTS idx_transactions_page;
{PAGE_INDEX};
CREATE TABLE IF NOT EXISTS debts (
  id {ID}, user_id {INT} NOT NULL, person TEXT NOT NULL, direction TEXT NOT NULL, amount {REAL} NOT NULL,
  currency TEXT NOT NULL DEFAULT 'Ks', due_date TEXT, note TEXT, status TEXT NOT NULL DEFAULT 'unpaid',
  wallet TEXT, settled_tx_id {INT}, created_at TEXT, interest_rate {REAL} NOT NULL DEFAULT 0, start_date TEXT);
CREATE INDEX IF NOT EXISTS idx_debts_user ON debts(user_id);
CREATE TABLE IF NOT EXISTS budgets (
  user_id {INT} NOT NULL, category TEXT NOT NULL, monthly_limit {REAL} NOT NULL, PRIMARY KEY(user_id, category));
CREATE TABLE IF NOT EXISTS user_settings (
  user_id {INT} NOT NULL, key TEXT NOT NULL, value TEXT, PRIMARY KEY(user_id, key));
-- Page anchors: the (date, id) key of the last row before offset `off` in one
-- user's transactions, newest first, as of `version` of that user's
-- transactions. A page at a deeper offset then starts after the nearest anchor
-- instead of skipping every row before it. Triggers below bump the version on
-- every write that can move a row's position and drop the user's anchors.
CREATE TABLE IF NOT EXISTS tx_versions (user_id {INT} PRIMARY KEY, version {INT} NOT NULL);
CREATE TABLE IF NOT EXISTS page_anchors (
  user_id {INT} NOT NULL, version {INT} NOT NULL, off {INT} NOT NULL, date TEXT NOT NULL, tx_id {INT} NOT NULL,
  PRIMARY KEY(user_id, version, off));
CREATE TABLE IF NOT EXISTS heartbeats (
  device_id TEXT NOT NULL, day TEXT NOT NULL, version TEXT NOT NULL, codename TEXT NOT NULL, os TEXT NOT NULL,
  received_at TEXT NOT NULL, PRIMARY KEY(device_id, day));
)SQL";

// SQLite has row triggers only; each one bumps the version and drops the
// user's anchors. An update moves no row unless it changes the page key.
constexpr const char *SQLITE_TRIGGERS = R"SQL(
CREATE TRIGGER IF NOT EXISTS tx_version_insert AFTER INSERT ON transactions BEGIN
  INSERT INTO tx_versions (user_id, version) VALUES (NEW.user_id, 1)
    ON CONFLICT(user_id) DO UPDATE SET version = version + 1;
  DELETE FROM page_anchors WHERE user_id = NEW.user_id;
END;
CREATE TRIGGER IF NOT EXISTS tx_version_update AFTER UPDATE OF user_id, date, id ON transactions
  WHEN OLD.user_id IS NOT NEW.user_id OR OLD.date IS NOT NEW.date OR OLD.id IS NOT NEW.id BEGIN
  INSERT INTO tx_versions (user_id, version) VALUES (OLD.user_id, 1)
    ON CONFLICT(user_id) DO UPDATE SET version = version + 1;
  INSERT INTO tx_versions (user_id, version) VALUES (NEW.user_id, 1)
    ON CONFLICT(user_id) DO UPDATE SET version = version + 1;
  DELETE FROM page_anchors WHERE user_id IN (OLD.user_id, NEW.user_id);
END;
CREATE TRIGGER IF NOT EXISTS tx_version_delete AFTER DELETE ON transactions BEGIN
  INSERT INTO tx_versions (user_id, version) VALUES (OLD.user_id, 1)
    ON CONFLICT(user_id) DO UPDATE SET version = version + 1;
  DELETE FROM page_anchors WHERE user_id = OLD.user_id;
END;
)SQL";

// PostgreSQL: statement triggers over the changed rows, so that an upload of
// many rows bumps each user's version once. The triggers are created only when
// missing (under the schema lock of ensure_schema).
constexpr const char *PG_TRIGGERS = R"SQL(
CREATE OR REPLACE FUNCTION korvi_bump_tx_versions(users BIGINT[]) RETURNS void LANGUAGE sql AS $f$
  INSERT INTO tx_versions (user_id, version) SELECT DISTINCT u, 1 FROM unnest(users) u
    ON CONFLICT (user_id) DO UPDATE SET version = tx_versions.version + 1;
  DELETE FROM page_anchors WHERE user_id = ANY(users);
$f$;
CREATE OR REPLACE FUNCTION korvi_tx_inserted() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM korvi_bump_tx_versions(ARRAY(SELECT DISTINCT user_id FROM new_rows ORDER BY 1));
  RETURN NULL;
END $f$;
CREATE OR REPLACE FUNCTION korvi_tx_deleted() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM korvi_bump_tx_versions(ARRAY(SELECT DISTINCT user_id FROM old_rows ORDER BY 1));
  RETURN NULL;
END $f$;
-- Users with a row whose key (user_id, date, id) is not found unchanged on the other side.
CREATE OR REPLACE FUNCTION korvi_tx_updated() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM korvi_bump_tx_versions(ARRAY(
    SELECT o.user_id FROM old_rows o
      WHERE NOT EXISTS (SELECT 1 FROM new_rows n WHERE n.id = o.id AND n.user_id = o.user_id AND n.date = o.date)
    UNION
    SELECT n.user_id FROM new_rows n
      WHERE NOT EXISTS (SELECT 1 FROM old_rows o WHERE n.id = o.id AND n.user_id = o.user_id AND n.date = o.date)
    ORDER BY 1));
  RETURN NULL;
END $f$;
DO $do$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tx_version_insert' AND tgrelid = 'transactions'::regclass) THEN
    CREATE TRIGGER tx_version_insert AFTER INSERT ON transactions REFERENCING NEW TABLE AS new_rows
      FOR EACH STATEMENT EXECUTE FUNCTION korvi_tx_inserted();
    CREATE TRIGGER tx_version_update AFTER UPDATE ON transactions REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
      FOR EACH STATEMENT EXECUTE FUNCTION korvi_tx_updated();
    CREATE TRIGGER tx_version_delete AFTER DELETE ON transactions REFERENCING OLD TABLE AS old_rows
      FOR EACH STATEMENT EXECUTE FUNCTION korvi_tx_deleted();
  END IF;
END $do$;
)SQL";

// Replaces every occurrence of `from` in place, scanning left to right; the text is rewritten
// inside `s` rather than copied.
void replace_all(std::string &s, const std::string &from, const std::string &to) {
    // The next search starts just past the inserted text, so a replacement that itself contains
    // `from` is not scanned again. Example: with "{INT}" to "BIGINT" on "a{INT}b{INT}", the first
    // hit at 1 becomes "aBIGINTb{INT}" and the search resumes at 7, finding the second token at 8.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

// Yields the full script for `b`: table and index statements first, then the triggers. It is meant
// for exec_script, since it holds many statements and no parameters.
std::string schema_script(Backend b) {
    std::string s = SCHEMA;
    // Any value other than Backend::postgres, which today is only sqlite, takes the SQLite
    // spellings below.
    bool pg = b == Backend::postgres;
    // Both forms make the id column the primary key with generated values. On SQLite,
    // AUTOINCREMENT keeps ids from being handed out again after the highest row is deleted.
    replace_all(s, "{ID}", pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
    // {INT} covers user ids, times in seconds, versions and offsets, so PostgreSQL needs the
    // 64-bit BIGINT; SQLite's INTEGER is already 64-bit.
    replace_all(s, "{INT}", pg ? "BIGINT" : "INTEGER");
    // {REAL} holds amounts, budget limits and interest rates as binary floating point on both
    // back-ends.
    replace_all(s, "{REAL}", pg ? "DOUBLE PRECISION" : "REAL");
    // PostgreSQL refuses an index entry over about 2.7 KB, so its page index
    // holds the key only (a long note or name stays in the table); an older
    // database drops the covering form. SQLite has no such limit.
    replace_all(s, "{PAGE_INDEX}",
                pg ? "DROP INDEX IF EXISTS idx_transactions_rows;\n"
                     "CREATE INDEX IF NOT EXISTS idx_transactions_key ON transactions(user_id, date, id)"
                   : "CREATE INDEX IF NOT EXISTS idx_transactions_rows ON transactions(user_id, date, id, type, category, "
                     "wallet, amount, note, currency, created_at)");
    // The triggers come last because their bodies write tx_versions and page_anchors and fire on
    // transactions, so all three tables must exist first. On PostgreSQL a statement that leaves no
    // user's key changed, such as an update of amounts only, passes an empty array: no version is
    // inserted or bumped and no anchor is deleted. On SQLite the same update never fires the
    // trigger, because of its UPDATE OF column list and null-aware IS NOT test.
    return s + (pg ? PG_TRIGGERS : SQLITE_TRIGGERS);
}

}  // namespace korvi::cloud
