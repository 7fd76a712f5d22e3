/*
 * Manages accounts in the server's SQL database for the operator. add_user normalizes and checks
 * the e-mail, counts password characters as UTF-8 code points, stores only a hash and returns the
 * new id. remove_user deletes the account's rows from every listed table and then the user, inside
 * one transaction that is committed only at the end. list_users returns all accounts ordered by
 * e-mail. Refusals reach the operator as std::runtime_error messages.
 */
#include "server/users.h"

#include <stdexcept>

#include "server/crypto.h"
#include "server/service_clock.h"
#include "store/dates.h"
#include "store/tx_filter.h"

namespace korvi::cloud {

std::string normalize_email(const std::string &email) { return ascii_lower(trim(email)); }

size_t utf8_length(const std::string &s) {
    size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (C3 A9) counts as
    // 1, not 2.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::int64_t add_user(SqlConn &db, const std::string &email, const std::string &password, bool must_change_password) {
    std::string e = normalize_email(email);
    // The checks run on the trimmed, lower-cased form, and the 254 limit is in bytes.
    if (e.empty() || e.find('@') == std::string::npos || e.size() > 254 || e.find('\0') != std::string::npos)
        throw std::runtime_error("not an e-mail address: " + email);
    if (utf8_length(password) < MIN_PASSWORD_CHARS)
        throw std::runtime_error("the password needs at least 6 characters");
    std::string hash = hash_password(password);
    try {
        auto r = db.exec(
            "INSERT INTO users (email, password_hash, must_change_password, created_at) VALUES ($1, $2, $3, $4) "
            "RETURNING id",
            {e, hash, std::int64_t(must_change_password ? 1 : 0), now_utc_timestamp()});
        return r.integer(0, 0);
    } catch (const UniqueViolation &) {
        throw std::runtime_error("a user with this e-mail already exists: " + e);
    }
}

bool remove_user(SqlConn &db, const std::string &email) {
    SqlTx tx(db, true);
    auto r = db.exec("SELECT id FROM users WHERE email = $1", {normalize_email(email)});
    // An unknown e-mail deletes nothing and reports false.
    if (r.empty()) return false;
    std::int64_t id = r.integer(0, 0);
    // Rows that point at the user go first and the users row goes last.
    for (const char *table :
         {"wallets", "categories", "transactions", "debts", "budgets", "user_settings", "page_anchors", "tx_versions"})
        db.exec(std::string("DELETE FROM ") + table + " WHERE user_id = $1", {id});
    // Sessions stay, so that a token of this account answers "User no longer exists".
    db.exec("DELETE FROM users WHERE id = $1", {id});
    tx.commit();
    return true;
}

std::vector<UserInfo> list_users(SqlConn &db) {
    auto r = db.exec("SELECT id, email, must_change_password, created_at FROM users ORDER BY email");
    std::vector<UserInfo> out;
    for (size_t i = 0; i < r.size(); ++i)
        out.push_back({r.integer(i, 0), r.text(i, 1), r.integer(i, 2) != 0, r.text(i, 3)});
    return out;
}

}  // namespace korvi::cloud
