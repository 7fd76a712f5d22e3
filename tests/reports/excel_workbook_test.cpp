// The workbook read back with openpyxl: cell types, values, the summary rows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <stdexcept>

#include "reports/excel_workbook.h"
#include "tests/reports/read_back.h"

using namespace korvi;
using namespace korvi::testing;

namespace {

// Each cell from the reader is a [type, value] pair or null. A column past the end of its row
// gives a default (null) QJsonValue, so trailing empty cells look the same as null ones. A row
// past the end of the sheet gives an empty array and so also reads as null.
QJsonValue cell(const QJsonArray &rows, int row, int col) {  // 1-based, like the sheet
    const QJsonArray r = rows.at(row - 1).toArray();
    return col - 1 < r.size() ? r.at(col - 1) : QJsonValue();
}
// Element 0 of the pair is the cell's type code and element 1 its value; on a null cell both come
// out empty.
QString type_of(const QJsonArray &rows, int row, int col) { return cell(rows, row, col).toArray().at(0).toString(); }
QJsonValue value_of(const QJsonArray &rows, int row, int col) { return cell(rows, row, col).toArray().at(1); }

}  // namespace

TEST(ExcelWorkbook, RowsTypesAndTotalsInKyat) {
    // The rows are given newest first, and the sheet must keep that order rather than sort by
    // date.
    const std::vector<TransactionRow> rows = {
        {3, "2024-03-15", "Expense", "Food", "KPay", 10, std::nullopt, "USD", "2024-03-15 09:30:00"},
        {2, "2024-03-14", "Transfer", "Wallet Transfer", "Cash -> KPay", 10000, "top up", "Ks", "2024-03-14 08:00:00"},
        {1, "2024-03-01", "Income", "Salary", "Cash", 100000.5, "March", std::nullopt, std::nullopt},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    Rates rates;
    // Only the USD rate is set, so the 10 USD expense becomes 10 × 4400 = 44,000 Ks in the totals.
    rates.usd = 4400;
    write_transactions_workbook(path.toStdString(), rows, rates);

    EXPECT_EQ(xlsx_sheet_names(path), QStringList{"Transactions"});
    const QJsonArray sheet = xlsx_rows(path);
    // One header row, three data rows, one blank row and three summary rows make 8.
    ASSERT_EQ(sheet.size(), 8);
    const QStringList header = {"ID", "Date", "Type", "Category", "Wallet", "Amount", "Currency", "Note", "Entered at"};
    for (int c = 1; c <= 9; ++c) {
        EXPECT_EQ(type_of(sheet, 1, c), "s");
        EXPECT_EQ(value_of(sheet, 1, c).toString(), header[c - 1]);
    }
    // Row 2: the expense of 10 USD, as stored, in store order.
    EXPECT_EQ(type_of(sheet, 2, 1), "n");
    EXPECT_EQ(value_of(sheet, 2, 1).toDouble(), 3);
    EXPECT_EQ(type_of(sheet, 2, 2), "s");  // text, not a spreadsheet date
    // The stored ISO date comes back as day/month/year text.
    EXPECT_EQ(value_of(sheet, 2, 2).toString(), "15/03/2024");
    EXPECT_EQ(value_of(sheet, 2, 3).toString(), "Expense");
    EXPECT_EQ(type_of(sheet, 2, 6), "n");
    EXPECT_EQ(value_of(sheet, 2, 6).toDouble(), 10);
    EXPECT_EQ(value_of(sheet, 2, 7).toString(), "USD");
    // A missing note is a null cell, not an empty string.
    EXPECT_TRUE(cell(sheet, 2, 8).isNull());  // no note
    EXPECT_EQ(value_of(sheet, 2, 9).toString(), "2024-03-15 09:30:00");
    // Row 3: the transfer keeps its wallet string.
    EXPECT_EQ(value_of(sheet, 3, 5).toString(), "Cash -> KPay");
    EXPECT_EQ(value_of(sheet, 3, 8).toString(), "top up");
    // Row 4: no currency and no entry time stay empty.
    EXPECT_NEAR(value_of(sheet, 4, 6).toDouble(), 100000.5, 1e-9);
    EXPECT_TRUE(cell(sheet, 4, 7).isNull());
    EXPECT_TRUE(cell(sheet, 4, 9).isNull());
    // Row 5 empty, then the totals: the transfer in neither, 10 USD = 44,000 Ks.
    for (int c = 1; c <= 9; ++c) EXPECT_TRUE(cell(sheet, 5, c).isNull()) << c;
    const std::pair<const char *, double> summary[] = {
        {"Total Income", 100000.5}, {"Total Expense", 44000}, {"Balance", 56000.5}};
    for (int i = 0; i < 3; ++i) {
        // Summary rows leave column 1 empty, put the label in the Wallet column and put the
        // figure, as a number, in the Amount column.
        EXPECT_TRUE(cell(sheet, 6 + i, 1).isNull());
        EXPECT_EQ(value_of(sheet, 6 + i, 5).toString(), summary[i].first);
        EXPECT_EQ(type_of(sheet, 6 + i, 6), "n");
        EXPECT_NEAR(value_of(sheet, 6 + i, 6).toDouble(), summary[i].second, 1e-6);
    }
}

TEST(ExcelWorkbook, DateFormsAndMyanmarText) {
    // A date that cannot be parsed must pass through unchanged, and 2024-02-29 checks that a leap
    // day is still reformatted.
    const std::vector<TransactionRow> rows = {
        {1, "not a date", "Expense", "စားသောက်", "ငွေသား", 1, std::nullopt, "Ks", std::nullopt},
        {2, "2024-02-29", "Income", "Salary", "Cash", 2, std::nullopt, "Ks", std::nullopt},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("dates.xlsx");
    // Default Rates are enough because every row here is in Ks.
    write_transactions_workbook(path.toStdString(), rows, Rates{});
    const QJsonArray sheet = xlsx_rows(path);
    EXPECT_EQ(value_of(sheet, 2, 2).toString(), "not a date");
    // Category and wallet names outside Latin script must come back unchanged.
    EXPECT_EQ(value_of(sheet, 2, 4).toString(), QStringLiteral("စားသောက်"));
    EXPECT_EQ(value_of(sheet, 2, 5).toString(), QStringLiteral("ငွေသား"));
    EXPECT_EQ(value_of(sheet, 3, 2).toString(), "29/02/2024");
}

TEST(ExcelWorkbook, UnwritablePlaceThrowsWithTheWritersMessage) {
    QTemporaryDir dir;
    // Nothing creates the folders in this path, so the writer cannot open the file.
    const QString path = dir.filePath("missing/folder/book.xlsx");
    try {
        write_transactions_workbook(path.toStdString(), {{1, "2024-01-01", "Income", "Salary", "Cash", 1, std::nullopt, "Ks", std::nullopt}}, Rates{});
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}
