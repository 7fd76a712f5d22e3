#pragma once
// The budget limits window: one row per expense category with its monthly
// limit in kyat and a Save button of its own.

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korvi {

class WindowContext;

class BudgetLimitsWindow : public QDialog {
    Q_OBJECT
public:
    BudgetLimitsWindow(const WindowContext &ctx, QWidget *parent);

    // Checks the field's text and stores it as the category's limit; the
    // field keeps what was typed either way.
    void save_budget_limit(const QString &category, QLineEdit *field);

Q_SIGNALS:
    // The expense categories as just read: the form's list follows them.
    void expense_categories_read(const std::vector<std::string> &categories);
    // A limit was stored: the dashboard's bars and the alerts follow.
    void budget_saved();

private:
    void paint(const std::vector<std::string> &categories, const std::vector<std::pair<std::string, double>> &budgets);

    const WindowContext &m_ctx;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_loading = nullptr;
};

}  // namespace korvi
