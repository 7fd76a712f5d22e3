#pragma once
// Plain records shared by the desktop ledger and the cloud service.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvi {

// One income, expense or transfer, fields in their documented order.
struct TransactionRow {
    std::int64_t id = 0;
    std::string date;  // YYYY-MM-DD
    std::string type;  // "Income", "Expense" or "Transfer"
    std::string category;
    std::string wallet;  // for a transfer: "{from} -> {to}"
    double amount = 0;
    std::optional<std::string> note;
    std::optional<std::string> currency;  // none or empty counts as "Ks"
    std::optional<std::string> created_at;  // YYYY-MM-DD HH:MM:SS

    bool operator==(const TransactionRow &) const = default;
};

// One debt, fields in DEBT_FIELDS order.
struct DebtRecord {
    std::int64_t id = 0;
    std::string person;
    std::string direction;  // "owed_to_me" or "i_owe"
    double amount = 0;
    std::string currency = "Ks";
    std::optional<std::string> due_date;
    std::optional<std::string> note;
    std::string status = "unpaid";
    std::optional<std::string> wallet;
    std::optional<std::int64_t> settled_tx_id;
    std::string created_at;
    double interest_rate = 0;
    std::optional<std::string> start_date;

    bool operator==(const DebtRecord &) const = default;
};

inline const std::vector<std::string> DEBT_FIELDS = {
    "id",     "person", "direction",     "amount",     "currency",      "due_date",  "note",
    "status", "wallet", "settled_tx_id", "created_at", "interest_rate", "start_date"};

// The eight filter arguments, in their fixed order. An unset, empty or "All"
// text means "no condition".
struct TxFilter {
    std::optional<std::string> date_from;
    std::optional<std::string> date_to;
    std::optional<std::string> keyword;
    std::optional<std::string> wallet;
    std::optional<std::string> category;
    std::optional<double> amount_min;
    std::optional<double> amount_max;
    std::optional<std::string> type_filter;

    bool operator==(const TxFilter &) const = default;
};

// Ordered name -> amount list; keeps the order in which names were produced.
using NamedAmounts = std::vector<std::pair<std::string, double>>;

}  // namespace korvi
