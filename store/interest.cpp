/*
 * Pure helpers for debts. months_elapsed parses both dates and defers to months_between, and
 * calc_debt_interest turns that month count into simple interest. The settlement helpers build the
 * note and the transaction type for a settled debt.
 */
#include "store/interest.h"

#include "store/dates.h"
#include "store/money.h"

namespace korvi {

int months_elapsed(std::optional<std::string_view> start_date, std::string_view end_date) {
    auto start = parse_app_date(start_date);
    auto end = parse_app_date(end_date);
    if (!start || !end) return 0;
    return months_between(*start, *end);
}

DebtInterest calc_debt_interest(double amount, std::optional<double> interest_rate,
                                std::optional<std::string_view> start_date, std::string_view as_of_date) {
    DebtInterest r;
    r.months = months_elapsed(start_date, as_of_date);
    // For 100,000 at a rate of 2 over 3 months: 100000 × 2 / 100 × 3 = 6,000. A missing rate gives
    // 0.
    r.interest = amount * interest_rate.value_or(0.0) / 100.0 * r.months;
    return r;
}

std::string settlement_note(std::string_view person, const std::optional<std::string> &note, const DebtInterest &di) {
    std::string s(person);
    if (note && !note->empty()) s += " \u2014 " + *note;
    if (di.interest != 0)
        s += " (incl. " + std::to_string(di.months) + "mo interest " + format_amount(di.interest) + ")";
    return s;
}

std::string settlement_type(std::string_view direction) {
    return direction == "owed_to_me" ? "Income" : "Expense";
}

}  // namespace korvi
