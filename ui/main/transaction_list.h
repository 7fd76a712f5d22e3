#pragma once
// The transaction list card: title, caption, summary, the table with its date
// header rows, the empty state, and sorting by a heading click. It is handed
// the rows it shows; a re-sort works on those rows without a new read.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

class QLabel;

namespace korvi {

class TransactionModel;
class TransactionTable;

class TransactionList : public QWidget {
    Q_OBJECT
public:
    explicit TransactionList(QWidget *parent = nullptr);

    // Filters, sorts and paints `rows` with the summary above. The list keeps
    // the pointer for re-sorting: call clear() before the rows change.
    void show_rows(const std::vector<TransactionRow> *rows, const TxFilter &filter);
    void clear();
    // A heading click: "Time", "Type", "Category", "Wallet", "Amount" or "Note".
    // The same column again turns the order round.
    void on_sort_column(const QString &column);
    // One entry per selected table row in table order; none for a date header.
    std::vector<std::optional<std::int64_t>> selected() const;

Q_SIGNALS:
    void edit_requested(std::int64_t id);
    void delete_key_pressed();

private:
    bool use_date_grouping() const;
    void update_sort_indicators();
    void set_empty_text(const TxFilter &filter);
    void paint(std::vector<const TransactionRow *> rows, const std::string &today_iso);
    void fit_columns();

    TransactionTable *m_table = nullptr;
    TransactionModel *m_model = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_empty = nullptr;
    const std::vector<TransactionRow> *m_rows = nullptr;
    TxFilter m_filter;
    std::optional<QString> m_sort_col;  // none: newest first, grouped by day
    bool m_sort_desc = false;
};

}  // namespace korvi
