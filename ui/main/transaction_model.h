#pragma once
// The table model of the transaction list: date header rows and data rows
// over the compact rows the list was handed. It holds the display order as
// slot numbers and, with grouping, where each day's rows start with their
// day's sums; a table row maps to a header or a data row by binary search
// over those starts. Everything a view asks for is computed for the asked
// row only, so a repaint costs what is visible.
//
// Rows come and go one by one too (insert_at, erase_at between
// begin_update and end_update): the sums of the day and of the whole table
// move by the row's amount, exactly, so the model then shows what set_rows
// of the same order shows.

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/exact_sum.h"
#include "store/ledger_rows.h"
#include "store/records.h"
#include "store/row_filter.h"

namespace korvi {

// The id column's text in a date header row; no transaction id equals it.
inline constexpr const char *DATE_GROUP_MARKER = "__date_group__";

// Columns in model order; 0 is the hidden id column.
enum TxColumn { COL_ID = 0, COL_TIME, COL_TYPE, COL_CATEGORY, COL_WALLET, COL_AMOUNT, COL_NOTE, COL_COUNT };

// Tags of a row, as QStringList under TagsRole ("even", "income", "date_group", ...).
inline constexpr int TagsRole = Qt::UserRole + 1;

// A date header's text, "15 Mar (Fri)" or with the year "15 Mar 2024 (Fri)";
// anything but a date comes back as it is.
QString format_date_group_label(const std::string &iso, bool include_year);

class TransactionModel : public QAbstractTableModel {
public:
    explicit TransactionModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // `order`: slots of `rows` in display order. The rows must outlive the
    // model's use of them (clear() before they go). With `grouping` the order
    // must keep each date's rows together.
    void set_rows(const LedgerRows *rows, std::vector<std::uint32_t> order, bool grouping,
                  const std::string &today_iso, RowKyat &kyat);
    void clear();
    void set_headings(const QStringList &headings);

    // One by one: erase_at takes the row as it was shown (its slot may hold
    // another version by now), insert_at the slot as it is. Both answer
    // false when the order they were given cannot be right (a row of another
    // date inside a day); the caller then sets the rows afresh.
    void begin_update(const std::string &today_iso);
    bool erase_at(std::size_t pos, const LedgerRow &shown, RowKyat &kyat);
    bool insert_at(std::size_t pos, std::uint32_t slot, RowKyat &kyat);
    void end_update();

    const std::vector<std::uint32_t> &order() const { return m_order; }
    bool grouping() const { return m_grouping; }
    // Income and expense of the rows shown, in kyat.
    double income_total() const { return m_in.value(); }
    double expense_total() const { return m_out.value(); }

    bool is_header(int row) const;
    std::optional<std::int64_t> row_id(int row) const;
    std::optional<TransactionRow> row_at(int row) const;
    std::size_t data_row_count() const { return m_order.size(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    bool slot_ok(std::size_t index) const;
    struct Group {
        std::uint32_t start = 0;  // data position of its first row
        std::uint32_t date = 0;   // pool number of the date
        ExactSum income, expense;
    };
    // A table row as a header (group) or a data position.
    struct Place {
        bool header;
        std::size_t index;
    };
    std::optional<Place> place(int row) const;
    std::size_t group_of(std::size_t pos) const;
    void count_year(std::uint32_t date, int delta);
    void add_to_sums(const LedgerRow &r, double ks, Group *g, bool remove);
    void set_today(const std::string &today_iso);

    const LedgerRows *m_rows = nullptr;
    std::vector<std::uint32_t> m_order;
    std::vector<Group> m_groups;
    bool m_grouping = false;
    std::map<std::string, std::uint32_t> m_years;  // groups per year text, for the labels
    ExactSum m_in, m_out;
    std::int32_t m_today = -1;
    QStringList m_headings;
    QFont m_row_font, m_header_font;
};

}  // namespace korvi
