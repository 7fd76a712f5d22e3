// The PDF report: its figures and month range, and the document read back
// with poppler (text in reading order, the embedded fonts, the page count).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

#include "reports/pdf_period.h"
#include "reports/pdf_report.h"
#include "tests/reports/read_back.h"

using namespace korvi;
using namespace korvi::testing;

namespace {

// Builds a row with no note and no entry time; the currency defaults to Ks.
TransactionRow tx(std::int64_t id, const char *date, const char *type, const char *category, const char *wallet,
                  double amount, const char *currency = "Ks") {
    return {id, date, type, category, wallet, amount, std::nullopt, std::string(currency), std::nullopt};
}

// The two files give the regular and the bold face used by most of the tests below.
const PdfFontFiles MYANMAR_FONTS{KORVI_FONT_DIR "/mmrtext.ttf", KORVI_FONT_DIR "/mmrtextb.ttf"};

// The lines of the document's text, blank ones dropped.
QStringList text_lines(const QString &pdf) {
    QStringList out;
    // Each line is trimmed, so the column padding from pdftotext's -layout mode does not affect
    // comparisons.
    for (const QString &l : pdf_text(pdf).split('\n'))
        if (!l.trimmed().isEmpty()) out << l.trimmed();
    return out;
}

}  // namespace

TEST(PdfPeriod, MonthChoicesLabelsAndFileNames) {
    // Twenty-four months counted back from January 2026, newest first, so index 23 is February
    // 2024.
    const auto choices = pdf_month_choices(2026, 1);
    ASSERT_EQ(choices.size(), 24u);
    EXPECT_EQ(choices[0], (MonthChoice{"2026-01", "January 2026"}));
    EXPECT_EQ(choices[1], (MonthChoice{"2025-12", "December 2025"}));
    EXPECT_EQ(choices[23], (MonthChoice{"2024-02", "February 2024"}));
    EXPECT_EQ(format_pdf_period_label("2026-08", "2026-08"), "August 2026");
    // A range joins its two month labels with an en dash; a single month gives one label.
    EXPECT_EQ(format_pdf_period_label("2026-05", "2026-07"), "May 2026 \u2013 July 2026");
    EXPECT_EQ(proposed_pdf_name("2026-08", "2026-08"), "korvi_report_2026-08.pdf");
    EXPECT_EQ(proposed_pdf_name("2026-05", "2026-07"), "korvi_report_2026-05_to_2026-07.pdf");
    // Month 13 is out of range and gives an empty label.
    EXPECT_EQ(pdf_month_label("2026-13"), "");
}

TEST(PdfReport, FiguresFollowThePeriodByMonthCode) {
    const std::vector<TransactionRow> rows = {
        tx(1, "2026-04-30", "Income", "Salary", "Cash", 500000),           // before: balance only
        tx(2, "2026-05-01", "Expense", "Food", "Cash", 25000),
        tx(3, "2026-07-31", "Expense", "Rent", "KPay", 75000),             // the last day is in
        tx(4, "2026-08-01", "Expense", "Rent", "Cash", 999),               // the next month is out
        tx(5, "2026-06-10", "Transfer", "Wallet Transfer", "Cash -> KPay", 50000),
        tx(6, "2026-06-11", "Income", "Bonus", "Cash", 10, "USD"),
        tx(7, "2026-06", "Income", "Odd", "Cash", 7),                      // seven characters: in
        tx(8, "2026", "Income", "Odd", "Cash", 5),                         // too short: in no period
    };
    Rates rates;
    rates.usd = 4400;
    // The period runs from May to July 2026, and three wallets are listed in this order.
    const auto f = pdf_report_figures(rows, {"Cash", "KPay", "AYAPay"}, "2026-05", "2026-07", rates);
    // 10 USD at 4400 gives 44000, plus the 7 from the seven-character date; the April salary and
    // the four-character date fall outside the period.
    EXPECT_DOUBLE_EQ(f.income, 44007);
    // Food 25000 plus Rent 75000; the August 999 is outside the period, and the transfer counts as
    // no expense.
    EXPECT_DOUBLE_EQ(f.expense, 100000);
    // Both category lists come out largest amount first.
    EXPECT_EQ(f.expense_by_category, (NamedAmounts{{"Rent", 75000}, {"Food", 25000}}));
    EXPECT_EQ(f.income_by_category, (NamedAmounts{{"Bonus", 44000}, {"Odd", 7}}));
    // The balance takes every income and expense from any date, including the rows outside the
    // period; the transfer leaves it unchanged.
    EXPECT_DOUBLE_EQ(f.balance, 500000 + 44000 + 7 + 5 - 25000 - 75000 - 999);
    // The transfer takes 50000 from Cash and adds it to KPay; AYAPay has no rows but still
    // appears, with 0, in the listed wallet order.
    EXPECT_EQ(f.wallet_balances,
              (NamedAmounts{{"Cash", 500000 - 25000 - 999 - 50000 + 44000 + 7 + 5}, {"KPay", 50000 - 75000}, {"AYAPay", 0}}));
}

TEST(PdfReport, DocumentLinesInOrder) {
    // The figures are set directly, so this test checks only the layout and number formatting.
    PdfReportFigures f;
    f.income = 44000;
    f.expense = 100000;
    f.expense_by_category = {{"Rent", 75000}, {"Food", 25000}};
    f.balance = -1234567;
    f.wallet_balances = {{"Cash", 2500}, {"KPay", 0}};
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    // The text fields are the period label, the generation time and the version string that goes
    // into the footer.
    write_pdf_report(path, f, {"May 2026 \u2013 July 2026", "15/08/2026 09:05", "6.0.6 (Pelorin)"}, MYANMAR_FONTS);
    EXPECT_EQ(pdf_page_count(path), 1);
    // Net is 44,000 − 100,000 = −56,000. Each share is a category's amount over the total expense,
    // so 75,000 of 100,000 gives 75%. With no income categories, a placeholder line is written
    // instead.
    const QStringList expected = {
        "Korvi Wallet - Monthly Report",
        "Period: May 2026 \u2013 July 2026",
        "Generated: 15/08/2026 09:05",
        "Summary",
        "Income this period: 44,000 Ks",
        "Expense this period: 100,000 Ks",
        "Net this period: -56,000 Ks",
        "Current balance: -1,234,567 Ks",
        "Wallet balances",
        "- Cash: 2,500 Ks",
        "- KPay: 0 Ks",
        "Expense by category",
        "- Rent: 75,000 Ks (75%)",
        "- Food: 25,000 Ks (25%)",
        "Income by category",
        "No income data this period.",
        "Korvi Wallet 6.0.6 (Pelorin) - Power by Tarnel",
    };
    EXPECT_EQ(text_lines(path), expected);
}

TEST(PdfReport, FontsMyanmarBoldFallbackAndHelvetica) {
    PdfReportFigures f;
    f.expense = 3;
    f.expense_by_category = {{"စားသောက်", 3}};
    f.wallet_balances = {{"ငွေသား", -3}};
    const PdfReportText text{"August 2026", "15/08/2026 09:05", "6.0.6 (Pelorin)"};
    QTemporaryDir dir;
    // Without the regular file the Latin text is Helvetica (here its metric
    // twin Nimbus Sans) and Myanmar names fall back to a system font.
    struct Case {
        const char *what;
        PdfFontFiles fonts;
        // What the pdffonts output must show: the base Latin font, a bold face, and an italic or
        // oblique face.
        bool helvetica, bold, italic;
    };
    // With both files, there is no base font and bold comes from the bold file. Without the bold
    // file, no bold face appears at all. Without the regular file, the base font is used together
    // with its bold and oblique variants.
    const Case cases[] = {
        {"both files", MYANMAR_FONTS, false, true, false},
        {"no bold file", {MYANMAR_FONTS.regular, dir.filePath("none.ttf")}, false, false, false},
        {"no regular file", {dir.filePath("none.ttf"), MYANMAR_FONTS.bold}, true, true, true},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.what) + ".pdf");
        write_pdf_report(path, f, text, c.fonts);
        const QString fonts = run_tool("pdffonts", {path});
        const bool helvetica = fonts.contains("Helvetica") || fonts.contains("NimbusSans");
        EXPECT_EQ(helvetica, c.helvetica) << c.what << "\n" << fonts.toStdString();
        if (!c.helvetica) {
            // When the regular file is in use, its font must be listed under the name checked
            // here.
            EXPECT_TRUE(fonts.contains("Padauk-Regular")) << c.what;
        }
        EXPECT_EQ(fonts.contains("-Bold"), c.bold) << c.what << "\n" << fonts.toStdString();
        EXPECT_EQ(fonts.contains("Italic") || fonts.contains("Oblique"), c.italic) << c.what << "\n"
                                                                                  << fonts.toStdString();
        // The footer must be present whatever fonts are used.
        EXPECT_TRUE(text_lines(path).contains("Korvi Wallet 6.0.6 (Pelorin) - Power by Tarnel")) << c.what;
    }
}

TEST(PdfReport, LongContentBreaksOntoMorePagesWithOneFooter) {
    PdfReportFigures f;
    // Fifty wallets, one line each, are more than one page can hold.
    for (int i = 0; i < 50; ++i) f.wallet_balances.push_back({"Wallet " + std::to_string(i), double(i)});
    QTemporaryDir dir;
    const QString path = dir.filePath("long.pdf");
    write_pdf_report(path, f, {"August 2026", "15/08/2026 09:05", "6.0.6 (Pelorin)"}, MYANMAR_FONTS);
    // 28 wallet lines fit on the first page, 22 and the rest on the second.
    EXPECT_EQ(pdf_page_count(path), 2);
    const QStringList lines = text_lines(path);
    // The footer appears once, as the last line of the document, not on every page.
    EXPECT_EQ(lines.count("Korvi Wallet 6.0.6 (Pelorin) - Power by Tarnel"), 1);
    EXPECT_EQ(lines.last(), "Korvi Wallet 6.0.6 (Pelorin) - Power by Tarnel");
    EXPECT_TRUE(lines.contains("- Wallet 49: 49 Ks"));
}

TEST(PdfReport, UnwritablePlaceThrows) {
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/r.pdf");
    // Empty figures are enough here: the path's folders do not exist, so the write must throw and
    // leave no file.
    EXPECT_THROW(write_pdf_report(path, {}, {"August 2026", "x", "y"}, MYANMAR_FONTS), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(path));
}
