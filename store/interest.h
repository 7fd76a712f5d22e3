#pragma once
// Month counting and simple monthly interest on debts. Pure: the caller
// supplies "today".

#include <optional>
#include <string>
#include <string_view>

namespace korvi {

inline constexpr std::string_view DEBT_REPAYMENT_CATEGORY = "Debt Repayment";

// Whole months from start to end (either date form); 0 when either fails to
// parse. There is no absent end here: the ledger puts today in its place
// (months_elapsed_until, debt_interest_until).
int months_elapsed(std::optional<std::string_view> start_date, std::string_view end_date);

struct DebtInterest {
    int months = 0;
    double interest = 0;
};

// amount x rate / 100 x months; never compounded, never rounded.
DebtInterest calc_debt_interest(double amount, std::optional<double> interest_rate,
                                std::optional<std::string_view> start_date, std::string_view as_of_date);

// "P — rent (incl. 3mo interest 6,000)"
std::string settlement_note(std::string_view person, const std::optional<std::string> &note, const DebtInterest &di);

// "Income" for money coming back to the user, else "Expense".
std::string settlement_type(std::string_view direction);

}  // namespace korvi
