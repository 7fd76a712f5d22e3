/*
 * Builds month codes, their English labels, period labels and report file names from YYYY-MM
 * codes. Every label passes through parse_code, so a malformed code yields an empty label.
 */
#include "reports/pdf_period.h"

#include <cstdio>

namespace korvi {

namespace {

const char *const MONTH_NAMES[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

bool parse_code(const std::string &code, int &year, int &month) {
    // Only four digits, a dash and two digits pass, so stoi always gets digits; "2026-13" parses
    // but fails the month range.
    if (code.size() != 7 || code[4] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6})
        if (code[i] < '0' || code[i] > '9') return false;
    year = std::stoi(code.substr(0, 4));
    month = std::stoi(code.substr(5, 2));
    return month >= 1 && month <= 12;
}

}  // namespace

std::string pdf_month_label(const std::string &code) {
    int year = 0, month = 0;
    if (!parse_code(code, year, month)) return {};
    return std::string(MONTH_NAMES[month - 1]) + " " + code.substr(0, 4);
}

std::vector<MonthChoice> pdf_month_choices(int year, int month, int count) {
    std::vector<MonthChoice> out;
    for (int i = 0; i < count; ++i) {
        char code[16];
        // Zero-padding keeps the code YYYY-MM, so the label check accepts it.
        std::snprintf(code, sizeof code, "%04d-%02d", year, month);
        out.push_back({code, pdf_month_label(code)});
        // Going back from January wraps the year: after (2026, 1) comes 2025-12.
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return out;
}

std::string format_pdf_period_label(const std::string &first, const std::string &last) {
    if (first == last) return pdf_month_label(first);
    // An en dash with spaces joins the two labels; an invalid code leaves its side empty.
    return pdf_month_label(first) + " \u2013 " + pdf_month_label(last);
}

std::string proposed_pdf_name(const std::string &first, const std::string &last) {
    return first == last ? "korvi_report_" + first + ".pdf" : "korvi_report_" + first + "_to_" + last + ".pdf";
}

}  // namespace korvi
