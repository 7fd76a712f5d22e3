#pragma once
// The edit window of one debt: person, amount, rate, dates and note. What it
// shows on Save is the debt's whole new state; an emptied field clears.

#include <QDialog>

#include "store/records.h"

class QLineEdit;

namespace korvi {

class WindowContext;

class DebtEditWindow : public QDialog {
    Q_OBJECT
public:
    DebtEditWindow(const WindowContext &ctx, const DebtRecord &debt, QWidget *parent);

    // Checks amount, rate, start and due date in that order, then stores all
    // six fields; closes on success, stays open on a refusal.
    void confirm_edit();

Q_SIGNALS:
    void saved();

private:
    const WindowContext &m_ctx;
    const std::int64_t m_id;
    QLineEdit *m_person = nullptr, *m_amount = nullptr, *m_rate = nullptr, *m_start = nullptr, *m_due = nullptr,
              *m_note = nullptr;
};

}  // namespace korvi
