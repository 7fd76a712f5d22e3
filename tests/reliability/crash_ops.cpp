/*
 * Draws random ledger writes, turns each into one line of tab-separated text and back, and applies
 * it through the store operations. draw_op reads the current wallets, rows, categories and debts
 * first, so each write it returns names things that exist at that moment. apply_op turns the
 * outcome into a short answer that a second run of the same writes must reproduce exactly. to_line
 * and from_line round-trip a CrashOp as long as no field holds a tab, because the tab is the only
 * separator and empty fields are kept.
 */
#include "tests/reliability/crash_ops.h"

#include <array>

#include "store/ledger.h"
#include "store/money.h"
#include "store/store_error.h"

namespace korvi::testing {

namespace {

// Names for add_debt mix Latin and non-Latin script, so text that is not ASCII passes through the
// line format and the store.
constexpr std::array<const char *, 5> PEOPLE = {"Ko Aung", "Ma Hla", "U Ba", "ဒေါ်မြ", "Daw Khin"};
constexpr std::array<const char *, 4> NOTES = {"", "lunch", "ထမင်း", "taxi home"};

template <typename T>
const T &pick(std::mt19937 &rng, const std::vector<T> &v) {
    // v must not be empty; wallets, categories and notes are assumed to have at least one entry.
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
}

// Both ends are included: between(rng, 1, 3) gives 1, 2 or 3.
int between(std::mt19937 &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

std::string date(std::mt19937 &rng) {
    char buf[16];
    // Months 1 to 3 and days 1 to 28 give only real dates; month 2 and day 7 give "2024-02-07",
    // ten characters in the 16-byte buffer.
    std::snprintf(buf, sizeof buf, "2024-%02d-%02d", between(rng, 1, 3), between(rng, 1, 28));
    return buf;
}

std::optional<std::string> opt(const std::string &s) { return s.empty() ? std::nullopt : std::optional(s); }

std::vector<std::string> split(const std::string &line, char sep) {
    // Starting with one empty field means "a\t\tb" gives "a", "", "b" and an empty line gives one
    // empty field, so the result is never empty.
    std::vector<std::string> out{{}};
    for (char c : line) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

}  // namespace

std::string to_line(const CrashOp &op) {
    std::string line = op.kind;
    for (const auto &f : op.fields) line += "\t" + f;
    return line;
}

std::optional<CrashOp> from_line(const std::string &line) {
    auto parts = split(line, '\t');
    if (parts.empty() || parts[0].empty()) return std::nullopt;
    CrashOp op{parts[0], {parts.begin() + 1, parts.end()}};
    return op;
}

CrashOp draw_op(std::mt19937 &rng) {
    const auto wallets = get_wallets();
    const auto rows = get_all_transactions();
    std::vector<std::string> plain_ids;  // incomes and expenses
    for (const auto &r : rows)
        if (r.type != "Transfer") plain_ids.push_back(std::to_string(r.id));
    // Expense three times in four, Income once.
    const auto type = std::string(between(rng, 0, 3) ? "Expense" : "Income");
    const auto amount = std::to_string(between(rng, 1, 200000));
    const std::vector<std::string> currencies(CURRENCIES.begin(), CURRENCIES.end());
    const std::vector<std::string> notes(NOTES.begin(), NOTES.end());

    // Twelve equally likely outcomes: add takes three of them, edit through add_wallet one each,
    // and 11 falls to the budget default.
    switch (between(rng, 0, 11)) {
    case 0: case 1: case 2:
        return {"add", {date(rng), type, pick(rng, get_categories_for_type(type)), amount, pick(rng, notes),
                        pick(rng, wallets), pick(rng, currencies)}};
    case 3:
        if (plain_ids.empty()) break;
        return {"edit", {pick(rng, plain_ids), date(rng), type, pick(rng, get_categories_for_type(type)), amount,
                         pick(rng, notes), pick(rng, wallets), pick(rng, currencies)}};
    case 4: {
        const auto from = pick(rng, wallets), to = pick(rng, wallets);
        if (from == to) break;
        return {"transfer", {from, to, amount, pick(rng, notes), date(rng)}};
    }
    case 5:
        if (rows.empty()) break;
        return {"delete", {std::to_string(pick(rng, rows).id)}};
    case 6:
        return {"add_debt", {pick(rng, std::vector<std::string>(PEOPLE.begin(), PEOPLE.end())),
                             between(rng, 0, 1) ? "owed_to_me" : "i_owe", amount, date(rng),
                             std::to_string(between(rng, 0, 3))}};
    case 7: {
        std::vector<std::string> open;
        for (const auto &d : get_debts(std::nullopt, std::nullopt))
            if (d.status != "paid") open.push_back(std::to_string(d.id));
        if (open.empty()) break;
        return {"settle", {pick(rng, open), pick(rng, wallets), date(rng)}};
    }
    case 8:
        return {"rename_wallet", {pick(rng, wallets), "Wallet " + std::to_string(between(rng, 1, 30))}};
    case 9: {
        const auto names = get_categories_for_type(type);
        return {"rename_category", {type, pick(rng, names), "Group " + std::to_string(between(rng, 1, 30))}};
    }
    case 10:
        return {"add_wallet", {"Pocket " + std::to_string(between(rng, 1, 30))}};
    default:
        return {"budget", {pick(rng, get_categories_for_type("Expense")), amount}};
    }
    // Reached when the chosen case breaks (no plain row to edit, the same wallet drawn twice, no
    // row to delete, no open debt), so every call still returns a write.
    return {"add", {date(rng), type, pick(rng, get_categories_for_type(type)), amount, "", pick(rng, wallets), "Ks"}};
}

std::string apply_op(const CrashOp &op) {
    const auto &f = op.fields;
    // num and id parse with std::stod and std::stoll, and at() checks the index, so fields must be
    // laid out as draw_op writes them; only StoreError is turned into an answer below.
    auto num = [&](size_t i) { return std::stod(f.at(i)); };
    auto id = [&](size_t i) { return static_cast<std::int64_t>(std::stoll(f.at(i))); };
    try {
        // The new id and the resulting names go into the answer, so a replay that assigns a
        // different id or name gives a different answer.
        if (op.kind == "add")
            return "id " + std::to_string(add_transaction(f.at(0), f.at(1), f.at(2), num(3), opt(f.at(4)), f.at(5), f.at(6)));
        if (op.kind == "edit") update_transaction(id(0), f.at(1), f.at(2), f.at(3), num(4), opt(f.at(5)), f.at(6), f.at(7));
        else if (op.kind == "transfer") do_transfer(f.at(0), f.at(1), num(2), opt(f.at(3)), f.at(4));
        else if (op.kind == "delete") delete_transaction(id(0));
        else if (op.kind == "add_debt")
            return "id " + std::to_string(add_debt(f.at(0), f.at(1), num(2), "Ks", std::nullopt, std::nullopt, num(4), f.at(3)));
        else if (op.kind == "settle") settle_debt(id(0), f.at(1), f.at(2));
        else if (op.kind == "rename_wallet") return "name " + rename_wallet(f.at(0), f.at(1));
        else if (op.kind == "rename_category") return "name " + rename_category(f.at(0), f.at(1), f.at(2));
        else if (op.kind == "add_wallet") return "name " + add_wallet(f.at(0));
        else if (op.kind == "budget") set_budget(f.at(0), num(1));
        else return "unknown operation";
    } catch (const StoreError &e) {
        // A refused write still counts as done; the replay must be refused with the same message.
        return std::string("refused: ") + e.what();
    }
    // edit, transfer, delete, settle and budget return nothing, so their success reads only "ok".
    return "ok";
}

}  // namespace korvi::testing
