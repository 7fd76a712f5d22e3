#pragma once
// The actions card of the main column: report buttons, wallet actions and the
// cloud row. What its working buttons ask for is left to the owner by signals.

#include <QWidget>

class QPushButton;

namespace korvi {

class ActionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ActionsPanel(QWidget *parent = nullptr);

    // The export buttons, disabled and relabelled while their export runs.
    QPushButton *excel_button() const { return m_excel; }
    QPushButton *pdf_button() const { return m_pdf; }
    // The cloud row: the account button's caption follows the session; the
    // sync button shows only while signed in but local.
    void follow_cloud_session(bool has_session, bool signed_in_local);

Q_SIGNALS:
    void backup_requested();
    void restore_requested();
    void edit_requested();    // of the selected row
    void delete_requested();  // of the selected rows
    void budget_requested();
    void debts_requested();
    // The report buttons and the two exports.
    void category_chart_requested();
    void stats_requested();
    void monthly_chart_requested();
    void yearly_overview_requested();
    void wallet_chart_requested();
    void excel_export_requested();
    void pdf_report_requested();
    // The cloud row.
    void cloud_export_requested();
    void account_requested();
    void sync_requested();

private:
    QPushButton *m_excel = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_account = nullptr;
    QPushButton *m_sync = nullptr;
};

}  // namespace korvi
