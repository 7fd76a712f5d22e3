#pragma once
// The PDF report of a month range: its figures from plain rows, and the
// document (A4, 10 mm margins, a new page 20 mm above the bottom edge).
// QtGui only: the writer and its fonts, no widgets; safe on a worker thread.

#include <QString>

#include <string>
#include <vector>

#include "store/money.h"
#include "store/records.h"

namespace korvi {

// Everything the document shows, in kyat at the rates given.
struct PdfReportFigures {
    double income = 0;   // in the period
    double expense = 0;  // in the period
    NamedAmounts expense_by_category;  // in the period, largest first
    NamedAmounts income_by_category;
    double balance = 0;  // all income minus all expense, whatever the date
    NamedAmounts wallet_balances;  // per wallet of the list, transfers included
};

// A row is in the period when the first seven characters of its date, as a
// month code, lie between `first` and `last` (both included).
PdfReportFigures pdf_report_figures(const std::vector<TransactionRow> &rows, const std::vector<std::string> &wallets,
                                    const std::string &first, const std::string &last, const Rates &rates);

struct PdfReportText {
    QString period_label;  // "May 2026 – July 2026"
    QString generated;     // DD/MM/YYYY HH:MM
    QString build_label;   // "6.0.6 (Pelorin)"
};

// The Myanmar font files; when `regular` does not exist the document is in
// Helvetica (italic footer), and when only `bold` is missing the headings
// use the regular file.
struct PdfFontFiles {
    QString regular;
    QString bold;
};

// Writes the document at `path`, replacing any file there; throws
// std::runtime_error when it cannot be written.
void write_pdf_report(const QString &path, const PdfReportFigures &figures, const PdfReportText &text,
                      const PdfFontFiles &fonts);

}  // namespace korvi
