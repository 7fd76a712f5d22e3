#pragma once
// The actions card of the main column: report buttons, wallet actions and the
// cloud row. What its working buttons ask for is left to the owner by signals.

#include <QWidget>

namespace korvi {

class ActionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ActionsPanel(QWidget *parent = nullptr);

Q_SIGNALS:
    void backup_requested();
    void restore_requested();
    void edit_requested();    // of the selected row
    void delete_requested();  // of the selected rows
    void budget_requested();
    void debts_requested();
};

}  // namespace korvi
