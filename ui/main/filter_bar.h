#pragma once
// The filter bar of the main window: date range with quick ranges, search,
// wallet, category, type and amount range. It reads its own fields and asks
// for the list to be filtered with one signal; who listens is not its concern.

#include <QWidget>

#include <string>
#include <vector>

#include "store/records.h"

class QComboBox;
class QDate;
class QLineEdit;
class QTimer;

namespace korvi {

class WindowContext;

class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(const WindowContext &ctx, QWidget *parent = nullptr);

    // Reads the fields into a filter and emits it; a bad date or amount shows
    // a box (or nothing, without `show_errors`) and emits nothing.
    void apply_filter(bool show_errors = true);
    void filter_today();
    // "week" (from Monday), "month" or "last_month"; anything else is ignored.
    void filter_quick_range(const QString &which);
    void clear_filter();
    // Focus and select the search text, scrolled into view (Ctrl+F).
    void focus_search();

    // "All" and the wallets.
    void set_wallets(const std::vector<std::string> &wallets);
    // "All" and the union of both lists in order.
    void set_categories(const std::vector<std::string> &income, const std::vector<std::string> &expense);
    // The type menu's choice ("All", "Income", ...).
    std::string type_filter() const;

Q_SIGNALS:
    void filter_changed(const korvi::TxFilter &filter);

private:
    // A date entry with its 📅 button and live validation, in one row widget.
    QWidget *date_field(QWidget *parent, QLineEdit *&entry);
    void emit_dates(const QDate &from, const QDate &to);

    const WindowContext &m_ctx;
    // Children of this widget: they live exactly as long as it does.
    QLineEdit *m_from_entry = nullptr, *m_to_entry = nullptr, *m_search_entry = nullptr;
    QLineEdit *m_min_entry = nullptr, *m_max_entry = nullptr;
    QComboBox *m_wallet_menu = nullptr, *m_category_menu = nullptr, *m_type_menu = nullptr;
    QTimer *m_search_debounce = nullptr;
};

}  // namespace korvi
