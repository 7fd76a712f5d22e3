#pragma once
// The settle window of one debt: the wallet it settles into, the day, and
// the total with interest as of the day typed.

#include <QDialog>

#include <string>
#include <vector>

#include "store/records.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace korvi {

class WindowContext;

class DebtSettleWindow : public QDialog {
    Q_OBJECT
public:
    DebtSettleWindow(const WindowContext &ctx, const DebtRecord &debt, const std::vector<std::string> &wallets,
                     QWidget *parent);

    // The total and breakdown as of the typed date (today while it is not one).
    void refresh_total();
    // Records the repayment and marks the debt paid; stays open on a refusal.
    void confirm_settle();

Q_SIGNALS:
    void settled();

private:
    const WindowContext &m_ctx;
    const DebtRecord m_debt;
    QLabel *m_total = nullptr, *m_breakdown = nullptr;
    QComboBox *m_wallet = nullptr;
    QLineEdit *m_date = nullptr;
};

}  // namespace korvi
