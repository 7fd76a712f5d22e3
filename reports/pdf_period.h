#pragma once
// The month range of the PDF report: the months offered, their labels, the
// period label and the proposed file name. Pure.

#include <string>
#include <vector>

namespace korvi {

// A month code (YYYY-MM) with its label ("August 2026").
struct MonthChoice {
    std::string code;
    std::string label;
    bool operator==(const MonthChoice &) const = default;
};

// "August 2026" for "2026-08"; empty when the code is no month.
std::string pdf_month_label(const std::string &code);
// The last `count` months, newest first, starting with the month of
// (year, month) and going back across year ends.
std::vector<MonthChoice> pdf_month_choices(int year, int month, int count = 24);
// "August 2026" for one month, "May 2026 – July 2026" for a range.
std::string format_pdf_period_label(const std::string &first, const std::string &last);
// korvi_report_{first}.pdf or korvi_report_{first}_to_{last}.pdf.
std::string proposed_pdf_name(const std::string &first, const std::string &last);

}  // namespace korvi
