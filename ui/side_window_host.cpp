// The side windows of the main window: each opened through one helper (one
// at a time, brought to the front), and what the main window does when one
// of them changed something.
#include "ui/side_window_host.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "store/ledger.h"
#include "ui/main/actions_panel.h"
#include "ui/main/dashboard.h"
#include "ui/main/excel_export.h"
#include "ui/main/pdf_export.h"
#include "ui/main/transaction_form.h"
#include "ui/main_window.h"
#include "ui/windows/about.h"
#include "ui/windows/budget_limits.h"
#include "ui/windows/chart_window.h"
#include "ui/windows/cloud_account.h"
#include "ui/windows/debt_ledger.h"
#include "ui/windows/exchange_rates.h"
#include "ui/windows/list_manager.h"
#include "ui/windows/onboarding_tour.h"
#include "ui/windows/pdf_range_dialog.h"
#include "ui/windows/pin_settings.h"
#include "ui/windows/side_window.h"
#include "ui/windows/stats_window.h"
#include "ui/windows/update_check.h"
#include "ui/windows/yearly_overview.h"

namespace korvi {

// The main window is the QObject parent, so the host is destroyed with it and `m_w` never outlives
// it.
SideWindowHost::SideWindowHost(KorviWallet &w) : QObject(&w), m_w(w) {}

const SideWindows &SideWindowHost::open() const { return m_w.m_side; }

void SideWindowHost::show_exchange_rate_settings() {
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.exchange_rates, "Exchange rates",
                                 [this] { return new ExchangeRatesWindow(*m_w.m_ctx, &m_w); });
    // The window is connected only when `open_side_window` returns one. A rate change redraws
    // everything under the current filter.
    if (win) connect(win, &ExchangeRatesWindow::rates_changed, this, guarded([this] { m_w.refresh_all(m_w.m_view.filter); }));
}

void SideWindowHost::show_pin_settings() {
    open_side_window(*m_w.m_ctx, m_w.m_side.pin_settings, "PIN settings",
                     [this] { return new PinSettingsWindow(*m_w.m_ctx, &m_w); });
}

void SideWindowHost::show_about() {
    // One `UpdateCheck` is created on first use and kept across About windows. Each new About
    // window hands it its button.
    if (!m_w.m_side.update_check) m_w.m_side.update_check = new UpdateCheck(*m_w.m_ctx, &m_w);
    auto *win = new AboutWindow(*m_w.m_ctx, &m_w);
    m_w.m_side.about = win;
    m_w.m_side.update_check->set_button(win->check_button());
    // The About button triggers the shared check directly, so a check keeps running if that About
    // window closes.
    connect(win, &AboutWindow::update_check_requested, m_w.m_side.update_check, &UpdateCheck::check_for_updates);
    win->show();
    m_w.m_ctx->schedule_bring_front(win);
}

// ---- the lists, budgets, debts and the first-run tour

namespace {

// After a list changed: every row, menu and tile is read again (a rename
// rewrites the rows the table shows), and the form selects an added or
// renamed category. A filter on a name the menus no longer offer (its menu
// now shows "All") is dropped, so the table shows what the filter bar says.
void follow_list_change(KorviWallet &w, const Sections &ui, const QString &type, const QString &chosen) {
    // The first refresh reloads the lists into the view, and `v` is read only after it, so
    // `offered` sees the new names.
    w.refresh_all(w.view().filter);
    const LedgerView &v = w.view();
    auto offered = [](const std::optional<std::string> &name, std::initializer_list<const std::vector<std::string> *> lists) {
        // No filter, an empty name or "All" always counts as offered. Example: with the wallet
        // filter on "KPay" renamed to "K Pay", "KPay" is not in `v.wallets`, so only the wallet
        // filter is dropped.
        if (!name || name->empty() || *name == "All") return true;
        for (const auto *l : lists)
            if (std::find(l->begin(), l->end(), *name) != l->end()) return true;
        return false;
    };
    TxFilter f = v.filter;
    const bool wallet_ok = offered(f.wallet, {&v.wallets});
    const bool category_ok = offered(f.category, {&v.income_cats, &v.expense_cats});
    if (!wallet_ok) f.wallet.reset();
    if (!category_ok) f.category.reset();
    // The second refresh runs only when a filter was dropped.
    if (!wallet_ok || !category_ok) w.refresh_all(f);
    // The new or renamed entry is selected only when the form shows the same type the list
    // reported, and only when a name came back.
    if (!chosen.isEmpty() && ui.form && ui.form->current_type() == type) ui.form->select_category(chosen);
}

}  // namespace

void SideWindowHost::show_manage_categories() {
    // Without a form the category manager opens for Income.
    const QString type = m_w.m_ui.form ? m_w.m_ui.form->current_type() : QStringLiteral("Income");
    // For Transfer, or any other type, only the info box shows and no window opens.
    if (type != "Income" && type != "Expense") {
        m_w.m_ctx->dialogs().info(&m_w, "Transfer mode", "Switch to Income or Expense to manage categories.");
        return;
    }
    // The type is fixed when the window is created; switching the form later does not change it.
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.category_manager, "Manage categories", [this, type] {
        return new ListManagerWindow(*m_w.m_ctx, ListManagerWindow::Kind::Categories, type, &m_w);
    });
    if (win)
        connect(win, &ListManagerWindow::list_changed, this, [this](const QString &t, const QString &chosen) {
            run_guarded([&] { follow_list_change(m_w, m_w.m_ui, t, chosen); });
        });
}

void SideWindowHost::show_manage_wallets() {
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.wallet_manager, "Manage wallets", [this] {
        return new ListManagerWindow(*m_w.m_ctx, ListManagerWindow::Kind::Wallets, QString(), &m_w);
    });
    if (win)
        connect(win, &ListManagerWindow::list_changed, this, [this](const QString &t, const QString &chosen) {
            run_guarded([&] { follow_list_change(m_w, m_w.m_ui, t, chosen); });
        });
}

void SideWindowHost::show_budget() {
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.budget_limits, "Budget",
                                 [this] { return new BudgetLimitsWindow(*m_w.m_ctx, &m_w); });
    if (!win) return;
    // The budget window's expense categories go to the menus as the expense list. Income is passed
    // as unknown, so it comes from the store or the last known list.
    connect(win, &BudgetLimitsWindow::expense_categories_read, this, [this](const std::vector<std::string> &cats) {
        run_guarded([&] { m_w.refresh_category_menus(std::nullopt, cats); });
    });
    // A saved budget redraws everything and checks the alerts again against the new limits.
    connect(win, &BudgetLimitsWindow::budget_saved, this, guarded([this] {
                m_w.refresh_all(m_w.m_view.filter);
                m_w.check_budget_alerts();
            }));
}

void SideWindowHost::show_debt_ledger() {
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.debt_ledger, "Debt Ledger", [this] {
        // The ledger gets a function, not a list, so it reads the dashboard's wallet names when it
        // asks. It gets an empty list when there is no dashboard.
        return new DebtLedgerWindow(*m_w.m_ctx, &m_w, [this] {
            return m_w.m_ui.dashboard ? m_w.m_ui.dashboard->wallet_names() : std::vector<std::string>{};
        });
    });
    if (!win) return;
    connect(win, &DebtLedgerWindow::debts_changed, this, guarded([this] {
                // A change to the debts alone updates only the dashboard's debt summary;
                // `ledger_changed` below redraws everything.
                if (m_w.m_ui.dashboard) m_w.m_ui.dashboard->refresh_debts_summary(get_debt_totals());
            }));
    connect(win, &DebtLedgerWindow::ledger_changed, this, guarded([this] { m_w.refresh_all(m_w.m_view.filter); }));
}

void SideWindowHost::show_onboarding() {
    // An open tour is only brought to the front, and no second `get_started` connection is made.
    if (m_w.m_side.onboarding) {
        m_w.m_ctx->bring_window_front(m_w.m_side.onboarding);
        return;
    }
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.onboarding, "Welcome",
                                 [this] { return new OnboardingTour(*m_w.m_ctx, &m_w); });
    if (win)
        connect(win, &OnboardingTour::get_started, this, guarded([this] {
                    // Get started moves the focus to the form's quick add.
                    if (m_w.m_ui.form) m_w.m_ui.form->quick_add_focus();
                }));
}

// Reports and exports.

void SideWindowHost::connect_actions(ActionsPanel *panel) {
    // Each button's handler runs through `guarded`, like every handler in this host.
    connect(panel, &ActionsPanel::budget_requested, this, guarded([this] { show_budget(); }));
    connect(panel, &ActionsPanel::debts_requested, this, guarded([this] { show_debt_ledger(); }));
    connect(panel, &ActionsPanel::stats_requested, this, guarded([this] { show_stats(); }));
    connect(panel, &ActionsPanel::category_chart_requested, this, guarded([this] { show_category_chart(); }));
    connect(panel, &ActionsPanel::wallet_chart_requested, this, guarded([this] { show_wallet_chart(); }));
    connect(panel, &ActionsPanel::monthly_chart_requested, this, guarded([this] { show_monthly_chart(); }));
    connect(panel, &ActionsPanel::yearly_overview_requested, this, guarded([this] { show_yearly_overview(); }));
    connect(panel, &ActionsPanel::pdf_report_requested, this, guarded([this] { export_pdf_report(); }));
    connect(panel, &ActionsPanel::excel_export_requested, this, guarded([this] { export_excel(); }));
    // Ctrl+E (without Shift) anywhere: the Excel export. It lives as long as this build.
    auto *excel_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), panel);
    // `ApplicationShortcut` lets it fire from any window of the program, side windows included,
    // not only from the panel's window.
    excel_key->setContext(Qt::ApplicationShortcut);
    connect(excel_key, &QShortcut::activated, this, guarded([this] { export_excel(); }));
}

void SideWindowHost::show_stats() {
    open_side_window(*m_w.m_ctx, m_w.m_side.stats, "Stats", [this] { return new StatsWindow(*m_w.m_ctx, &m_w); });
}

void SideWindowHost::show_category_chart() {
    // Each chart gets a loader function rather than data. The category chart loads only expense
    // totals.
    show_chart_window<CategoryChartWindow, NamedAmounts>(
        *m_w.m_ctx, m_w.m_side.category_chart, [] { return get_category_totals("Expense"); }, &m_w);
}

void SideWindowHost::show_wallet_chart() {
    show_chart_window<WalletChartWindow, std::vector<WalletTotal>>(*m_w.m_ctx, m_w.m_side.wallet_chart,
                                                                   [] { return get_wallet_totals(); }, &m_w);
}

void SideWindowHost::show_monthly_chart() {
    show_chart_window<MonthlyChartWindow, std::vector<MonthlyTotal>>(*m_w.m_ctx, m_w.m_side.monthly_chart,
                                                                     [] { return get_monthly_totals(); }, &m_w);
}

void SideWindowHost::show_yearly_overview() {
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.yearly_overview, "Yearly overview",
                                 [this] { return new YearlyOverviewWindow(*m_w.m_ctx, m_w.m_overview_year, &m_w); });
    // The chosen year is written back to the main window, so the next opening starts at the last
    // year shown.
    if (win) connect(win, &YearlyOverviewWindow::year_changed, this, [this](int year) { m_w.m_overview_year = year; });
}

void SideWindowHost::export_excel() {
    // The export gets a null button when there is no actions panel.
    korvi::export_excel(*m_w.m_ctx, m_w.m_ui.actions ? m_w.m_ui.actions->excel_button() : nullptr);
}

void SideWindowHost::export_pdf_report() {
    // QPdfWriter is part of the toolkit this program links: it cannot be missing.
    auto *dlg = open_side_window(*m_w.m_ctx, m_w.m_side.pdf_range, "PDF Report",
                                 [this] { return new PdfRangeDialog(*m_w.m_ctx, &m_w); });
    if (!dlg) return;
    // The report is written only when the dialog reports a range, from `first` to `last`.
    connect(dlg, &PdfRangeDialog::range_chosen, this, [this](const QString &first, const QString &last) {
        run_guarded([&] {
            write_pdf_report_for(*m_w.m_ctx, first, last, m_w.m_ui.actions ? m_w.m_ui.actions->pdf_button() : nullptr);
        });
    });
}

// The cloud account window. Its sign-in finishes through the main window even
// when the window was closed while the login ran.
void SideWindowHost::show_cloud_sign_in() {
    // `w` turns null once the main window is destroyed, so a login that ends after that calls
    // nothing.
    QPointer<KorviWallet> w(&m_w);
    auto *win = open_side_window(*m_w.m_ctx, m_w.m_side.sign_in_win, "Sign in", [this, w] {
        return new CloudAccountWindow(
            *m_w.m_ctx, m_w.background_calls(),
            [w](const QString &email) {
                if (w) w->finish_cloud_sign_in(email);
            },
            &m_w);
    });
    if (!win) return;
    // Sync and sign-out are carried out by the main window; the account window only asks for them.
    connect(win, &CloudAccountWindow::sync_requested, this, guarded([this] { m_w.trigger_sync_to_cloud(); }));
    connect(win, &CloudAccountWindow::sign_out_requested, this, guarded([this] { m_w.sign_out_cloud(); }));
}

}  // namespace korvi
