#pragma once
// What the main window composes: the sections of the current build (rebuilt
// on a language or density change) and the side windows it keeps one of each.

#include <QPointer>

class QScrollArea;
class QVBoxLayout;

namespace korvi {

class AboutWindow;
class ActionsPanel;
class Dashboard;
class ExchangeRatesWindow;
class FilterBar;
class Footer;
class Header;
class NotSyncedBanner;
class CloudAccountWindow;
class BudgetLimitsWindow;
class DebtLedgerWindow;
class ListManagerWindow;
class OnboardingTour;
class PinLockWindow;
class PinSettingsWindow;
class StatsWindow;
class CategoryChartWindow;
class WalletChartWindow;
class MonthlyChartWindow;
class YearlyOverviewWindow;
class PdfRangeDialog;
class TransactionForm;
class TransactionList;
class UpdateCheck;

struct Sections {
    QPointer<QScrollArea> scrollable;  // the scroll area and its column
    QPointer<QVBoxLayout> column;
    QPointer<Header> header;
    QPointer<Dashboard> dashboard;
    QPointer<TransactionForm> form;
    QPointer<FilterBar> filter_bar;
    QPointer<TransactionList> list;
    QPointer<ActionsPanel> actions;
    QPointer<Footer> footer;
    QPointer<NotSyncedBanner> not_synced_banner;  // below the promotional banner
};

struct SideWindows {
    QPointer<PinLockWindow> lock;
    QPointer<ExchangeRatesWindow> exchange_rates;
    QPointer<PinSettingsWindow> pin_settings;
    // About opens a new window each time; the update check outlives them all.
    QPointer<AboutWindow> about;  // the one opened last
    QPointer<UpdateCheck> update_check;
    QPointer<ListManagerWindow> category_manager;
    QPointer<ListManagerWindow> wallet_manager;
    QPointer<BudgetLimitsWindow> budget_limits;
    QPointer<DebtLedgerWindow> debt_ledger;
    QPointer<OnboardingTour> onboarding;
    // Reports
    QPointer<StatsWindow> stats;
    QPointer<CategoryChartWindow> category_chart;
    QPointer<WalletChartWindow> wallet_chart;
    QPointer<MonthlyChartWindow> monthly_chart;
    QPointer<YearlyOverviewWindow> yearly_overview;
    QPointer<PdfRangeDialog> pdf_range;
    QPointer<CloudAccountWindow> sign_in_win;  // the account window
};

}  // namespace korvi
