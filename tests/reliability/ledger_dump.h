#pragma once
// Every row of every table of a ledger file as text, read on a connection of
// its own: two dumps are equal exactly when the two ledgers hold the same data.

#include <QString>
#include <string>

namespace korvi::testing {

std::string dump_ledger(const QString &path);
// "ok", or what PRAGMA integrity_check found (or why the file would not open).
std::string integrity_of(const QString &path);

}  // namespace korvi::testing
