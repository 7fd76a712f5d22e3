#pragma once
// The table model of the transaction list: date header rows and data rows
// over pointers into the rows the list was handed. Everything a view asks for
// is computed for the asked row only, so a repaint costs what is visible.

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/money.h"
#include "store/records.h"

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

    // Rows in display order; the pointed-to rows must outlive the model's use
    // of them (clear() before the cache is replaced).
    void set_rows(std::vector<const TransactionRow *> rows, bool grouping, std::string today_iso, const Rates &rates);
    void clear();
    void set_headings(const QStringList &headings);

    bool is_header(int row) const { return row >= 0 && row < int(items_.size()) && !items_[size_t(row)].row; }
    std::optional<std::int64_t> row_id(int row) const;
    const TransactionRow *row_at(int row) const;
    std::size_t data_row_count() const { return data_rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    struct Item {
        const TransactionRow *row = nullptr;  // null: a date header
        int index = 0;                        // data position, or group index
    };
    struct Group {
        QString label;
        double income = 0, expense = 0;
    };
    std::vector<Item> items_;
    std::vector<Group> groups_;
    std::size_t data_rows_ = 0;
    std::string today_;
    QStringList headings_;
    QFont row_font_, header_font_;
};

}  // namespace korvi
