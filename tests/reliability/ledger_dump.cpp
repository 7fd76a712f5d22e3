/*
 * Turns a ledger file into text that can be compared, and checks its integrity, each time on a new
 * Db connection opened on the given path. dump_ledger lists the tables of sqlite_master by name
 * and the rows of each by rowid, so two dumps match only when the tables and their rows match in
 * that order.
 */
#include "tests/reliability/ledger_dump.h"

#include <vector>

#include "store/db.h"

namespace korvi::testing {

std::string dump_ledger(const QString &path) {
    Db db(path);
    std::vector<std::string> tables;
    auto names = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (names.step()) tables.push_back(names.text(0));
    std::string out;
    for (const auto &t : tables) {
        out += "[" + t + "]\n";
        // The table name is put in double quotes so that any name parses, and rowid order makes
        // the row order fixed rather than left to the query plan.
        auto rows = db.prepare("SELECT * FROM \"" + t + "\" ORDER BY rowid");
        while (rows.step()) {
            for (int c = 0; c < rows.column_count(); ++c) {
                out += rows.is_null(c) ? std::string("NULL") : rows.text(c);
                out += '|';
            }
            out += '\n';
        }
    }
    return out;
}

std::string integrity_of(const QString &path) {
    try {
        Db db(path);
        auto st = db.prepare("PRAGMA integrity_check");
        std::string result;
        while (st.step()) result += (result.empty() ? "" : "; ") + st.text(0);
        return result;
    } catch (const DbError &e) {
        return e.what();
    }
}

}  // namespace korvi::testing
