#pragma once
// The ledger's schema, migrations, first-run seeds and the per-start
// renumbering of category order.

#include <array>
#include <optional>
#include <string>

namespace korvi {

class Db;

inline constexpr std::array<const char *, 6> WALLETS = {"Cash", "KPay", "AYAPay", "CBPay", "WavePay", "Banking"};
inline constexpr std::array<const char *, 3> CATEGORIES_INCOME = {"Salary", "Bonus", "Other Income"};
inline constexpr std::array<const char *, 6> CATEGORIES_EXPENSE = {"Food",     "Transport", "Rent",
                                                                    "Utilities", "Shopping", "Other Expense"};

// Creates or migrates tracker.db, seeds it and renumbers category order.
void init_db();

// What init_db does after switching tracker.db to write-ahead logging, on any
// open database: create, migrate, seed, renumber. Throws DbError.
void migrate_database(Db &db);

// The first table the store reads that `db` lacks, or lacks columns of, as a
// short English reason ("table budgets has no column monthly_limit"); no value
// when every table and column of the schema is there.
std::optional<std::string> missing_schema(Db &db);

}  // namespace korvi
