/*
 * Streams the rows into one worksheet through libxlsxwriter, then appends totals taken from
 * balance_of. Sheet wraps each write so that any writer error becomes a runtime_error. A
 * unique_ptr whose deleter closes the workbook keeps the file closed when an exception leaves
 * midway. The normal path releases it and checks the close result itself.
 */
#include "reports/excel_workbook.h"

#include <xlsxwriter.h>

#include <memory>
#include <stdexcept>

#include "store/dates.h"
#include "store/metrics.h"

namespace korvi {

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const { workbook_close(wb); }
};

class Sheet {
public:
    explicit Sheet(lxw_worksheet *ws) : m_ws(ws) {}

    void text(lxw_row_t row, lxw_col_t col, const std::string &value) {
        // An empty text is a blank cell: the writer stores nothing for it.
        if (!value.empty()) check(worksheet_write_string(m_ws, row, col, value.c_str(), nullptr));
    }
    void number(lxw_row_t row, lxw_col_t col, double value) {
        check(worksheet_write_number(m_ws, row, col, value, nullptr));
    }

private:
    static void check(lxw_error err) {
        if (err != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(err));
    }
    lxw_worksheet *m_ws;
};

}  // namespace

void write_transactions_workbook(const std::string &path, const std::vector<TransactionRow> &rows,
                                 const Rates &rates) {
    // Constant-memory mode writes each row out as soon as the next begins, so
    // memory stays flat however long the ledger is.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // If anything below throws, the deleter closes the workbook and its close error is dropped.
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(path.c_str(), &options));
    if (!wb) throw std::runtime_error("Could not create the workbook.");
    lxw_worksheet *ws = workbook_add_worksheet(wb.get(), EXCEL_SHEET_NAME);
    if (!ws) throw std::runtime_error("Could not add the worksheet.");
    Sheet sheet(ws);

    static const char *const header[] = {"ID",     "Date",   "Type",     "Category", "Wallet",
                                         "Amount", "Currency", "Note", "Entered at"};
    // Nine header cells, matching the nine columns written for each transaction.
    for (lxw_col_t c = 0; c < 9; ++c) sheet.text(0, c, header[c]);

    lxw_row_t r = 1;
    for (const auto &tx : rows) {
        sheet.number(r, 0, double(tx.id));
        // Stored dates are shown in display form; the amount is written unconverted.
        sheet.text(r, 1, to_display_date(tx.date));
        sheet.text(r, 2, tx.type);
        sheet.text(r, 3, tx.category);
        sheet.text(r, 4, tx.wallet);
        sheet.number(r, 5, tx.amount);
        sheet.text(r, 6, tx.currency.value_or(""));
        sheet.text(r, 7, tx.note.value_or(""));
        sheet.text(r, 8, tx.created_at.value_or(""));
        ++r;
    }

    const Totals t = balance_of(rows, rates);
    // After the loop r is one past the last transaction, so adding 1 leaves a blank row: with 3
    // transactions the totals start on row 5.
    r += 1;  // one empty row
    const std::pair<const char *, double> summary[] = {
        {"Total Income", t.income}, {"Total Expense", t.expense}, {"Balance", t.income - t.expense}};
    for (const auto &[label, value] : summary) {
        // Labels sit in the Wallet column so the totals line up under Amount.
        sheet.text(r, 4, label);
        sheet.number(r, 5, value);
        ++r;
    }

    // release hands the pointer to this close so the deleter does not close it again; the file is
    // written at close, so its error is reported.
    const lxw_error err = workbook_close(wb.release());
    if (err != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(err));
}

}  // namespace korvi
