#pragma once
// The debt ledger: money owed to the user and money the user owes, each in
// its own section of row cards, with the form that adds a debt. Editing and
// settling open windows of their own (debt_edit.h, debt_settle.h).

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/records.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvi {

class WindowContext;

class DebtLedgerWindow : public QDialog {
    Q_OBJECT
public:
    // The wallets of the dashboard's tiles, offered first when settling.
    using WalletSource = std::function<std::vector<std::string>()>;

    DebtLedgerWindow(const WindowContext &ctx, QWidget *parent, WalletSource dashboard_wallets = {});

    // Reads the debts and repaints both sections whole.
    void render_list();
    // "owed_to_me" or "i_owe" for the next debt added.
    void set_direction(const QString &direction);
    QString direction() const { return m_direction; }
    // Checks the add form in order, each failure in its box; adds the debt.
    void do_add();
    void do_edit(std::int64_t id);
    void do_delete(std::int64_t id);
    void open_settle(std::int64_t id);
    const std::vector<DebtRecord> &debt_cache() const { return m_cache; }

Q_SIGNALS:
    // A debt was added or deleted: the dashboard's debts card follows.
    void debts_changed();
    // A debt was edited or settled: the whole main window follows.
    void ledger_changed();

private:
    QWidget *build_add_form(QWidget *parent);
    void paint_list(const std::vector<DebtRecord> &debts);
    void render_section(QVBoxLayout *into, const QString &direction, const std::vector<DebtRecord> &debts);
    QFrame *make_row(QWidget *parent, const DebtRecord &d, bool owed);
    const DebtRecord *cached(std::int64_t id) const;
    std::vector<std::string> settle_wallets() const;
    void after_edit();
    void after_settle();

    const WindowContext &m_ctx;
    WalletSource m_dashboard_wallets;
    std::vector<DebtRecord> m_cache;
    QString m_direction = QStringLiteral("owed_to_me");

    QWidget *m_list_area = nullptr;
    QPushButton *m_owed_btn = nullptr, *m_owe_btn = nullptr, *m_add_btn = nullptr;
    QLineEdit *m_person = nullptr, *m_amount = nullptr, *m_due = nullptr, *m_rate = nullptr, *m_start = nullptr,
              *m_note = nullptr;
    QComboBox *m_currency = nullptr;
};

}  // namespace korvi
