#pragma once
// Opens the main window's side windows and connects what they report back
// (a changed list, budget, debt or rate) to the main window's refresh. The
// main window owns one; the actions panel, the header and the form ask it.

#include <QObject>

#include "ui/main/sections.h"

namespace korvi {

class ActionsPanel;
class KorviWallet;

class SideWindowHost : public QObject {
    Q_OBJECT
public:
    explicit SideWindowHost(KorviWallet &w);

    // The actions panel's window and export buttons, and Ctrl+E for the Excel export.
    void connect_actions(ActionsPanel *panel);
    const SideWindows &open() const;  // the windows open now

    void show_exchange_rate_settings();
    void show_pin_settings();
    void show_about();  // a new About window each time
    void show_manage_categories();
    void show_manage_wallets();
    void show_budget();
    void show_debt_ledger();
    void show_onboarding();
    void show_stats();
    void show_category_chart();
    void show_wallet_chart();
    void show_monthly_chart();
    void show_yearly_overview();  // at the year last shown while the program runs
    void export_excel();
    void export_pdf_report();  // the month-range dialog, then the report
    void show_cloud_sign_in();  // the account window ("Sign in" when already open)

private:
    KorviWallet &m_w;
};

}  // namespace korvi
