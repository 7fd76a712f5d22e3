#pragma once
// The transaction list card: title, caption, summary, the table with its date
// header rows, the empty state, and sorting by a heading click. It is handed
// the rows it shows (compact rows held in memory) and keeps up with changes
// to them row by row; a re-sort or a new filter works on the rows in hand
// without a new read.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/ledger_rows.h"
#include "store/money.h"
#include "store/records.h"
#include "store/row_filter.h"
#include "ui/main/transaction_order.h"

class QLabel;

namespace korvi {

class TransactionModel;
class TransactionTable;

class TransactionList : public QWidget {
    Q_OBJECT
public:
    explicit TransactionList(QWidget *parent = nullptr);

    // Filters, sorts and paints `rows` with the summary above, preparing
    // everything afresh (the rows may have been read again). The list keeps
    // the pointer: clear() before the rows go away.
    void show_rows(const LedgerRows *rows, const TxFilter &filter);
    // The rows last shown, changed in place since only through
    // apply_changes, under another filter: the order in hand is filtered
    // again, not sorted again.
    void set_filter(const TxFilter &filter);
    // After the rows last shown changed in place: each change's old version
    // leaves the table, the new one comes in where it belongs when it is live
    // and passes the filter, and only the days and sums it touches move. The
    // table then shows what show_rows of the same rows shows.
    void apply_changes(const std::vector<RowChange> &changes);
    void clear();
    // The rows the list holds; none after clear().
    const LedgerRows *rows() const { return m_rows; }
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
    bool stale() const;
    void rebuild(const TxFilter &filter);
    void refilter(const TxFilter &filter);
    bool change_in_place(const std::vector<RowChange> &changes);
    void paint(std::vector<std::uint32_t> order);
    void show_summary();
    void fit_columns();

    TransactionTable *m_table = nullptr;
    TransactionModel *m_model = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_empty = nullptr;
    const LedgerRows *m_rows = nullptr;
    TxFilter m_filter;
    Rates m_rates;
    std::string m_today;
    // Bound to m_rows; made again whenever the rows are shown afresh.
    std::optional<RowKyat> m_kyat;
    std::optional<RowFilter> m_row_filter;
    std::optional<RowOrder> m_order;
    std::vector<std::uint32_t> m_full;  // every live row in the current order, unfiltered
    std::optional<QString> m_sort_col;  // none: newest first, grouped by day
    bool m_sort_desc = false;
};

}  // namespace korvi
