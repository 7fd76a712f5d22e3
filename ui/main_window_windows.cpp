// The main window's PIN gate at start and the opening of its side windows.
#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

#include "app/error_guard.h"
#include "ui/main_window.h"
#include <QPushButton>

#include "ui/main/actions_panel.h"
#include "ui/main/excel_export.h"
#include "ui/main/pdf_export.h"
#include "store/ledger.h"
#include "ui/windows/chart_window.h"
#include "ui/windows/pdf_range_dialog.h"
#include "ui/windows/stats_window.h"
#include "ui/windows/yearly_overview.h"
#include "ui/windows/exchange_rates.h"
#include "ui/windows/pin.h"
#include "ui/windows/pin_lock.h"
#include "ui/windows/pin_settings.h"
#include "ui/windows/side_window.h"

namespace korvi {

void KorviWallet::show_main_now() {
    run_guarded([this] {
        show();
        raise();
        activateWindow();
    });
}

PinLockWindow *KorviWallet::lock_window() const { return m_side.lock; }

void KorviWallet::check_pin_and_show() {
    const QString stored = stored_pin_hash();
    if (stored.isEmpty()) {
        QTimer::singleShot(0, this, guarded([this] { show_main_now(); }));
        return;
    }
    auto *lock = new PinLockWindow(stored);
    connect(lock, &PinLockWindow::unlocked, this, [this] {
        QTimer::singleShot(0, this, guarded([this] { show_main_now(); }));
    });
    connect(lock, &PinLockWindow::closed_locked, this, [this] {
        close_without_saving();
        // The main window never showed, so its close alone does not end the loop.
        QCoreApplication::quit();
    });
    m_side.lock = lock;
    QPointer<PinLockWindow> w = lock;
    QTimer::singleShot(0, this, guarded([w] {
                           if (w) w->present();
                       }));
}

void KorviWallet::show_exchange_rate_settings() {
    auto *win = open_side_window(*m_ctx, m_side.exchange_rates, "Exchange rates",
                                 [this] { return new ExchangeRatesWindow(*m_ctx, this); });
    if (win) connect(win, &ExchangeRatesWindow::rates_changed, this, guarded([this] { refresh_all(m_view.filter); }));
}

void KorviWallet::show_pin_settings() {
    open_side_window(*m_ctx, m_side.pin_settings, "PIN settings",
                     [this] { return new PinSettingsWindow(*m_ctx, this); });
}

// Reports and exports.

void KorviWallet::connect_report_actions() {
    ActionsPanel *panel = m_ui.actions;
    connect(panel, &ActionsPanel::stats_requested, this, guarded([this] { show_stats(); }));
    connect(panel, &ActionsPanel::category_chart_requested, this, guarded([this] { show_category_chart(); }));
    connect(panel, &ActionsPanel::wallet_chart_requested, this, guarded([this] { show_wallet_chart(); }));
    connect(panel, &ActionsPanel::monthly_chart_requested, this, guarded([this] { show_monthly_chart(); }));
    connect(panel, &ActionsPanel::yearly_overview_requested, this, guarded([this] { show_yearly_overview(); }));
    connect(panel, &ActionsPanel::pdf_report_requested, this, guarded([this] { export_pdf_report(); }));
    connect(panel, &ActionsPanel::excel_export_requested, this, guarded([this] { export_excel(); }));
    // Ctrl+E (without Shift) anywhere: the Excel export. It lives as long as this build.
    auto *excel_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), panel);
    excel_key->setContext(Qt::ApplicationShortcut);
    connect(excel_key, &QShortcut::activated, this, guarded([this] { export_excel(); }));
}

void KorviWallet::show_stats() {
    open_side_window(*m_ctx, m_side.stats, "Stats", [this] { return new StatsWindow(*m_ctx, this); });
}

void KorviWallet::show_category_chart() {
    show_chart_window<CategoryChartWindow, NamedAmounts>(
        *m_ctx, m_side.category_chart, [] { return get_category_totals("Expense"); }, this);
}

void KorviWallet::show_wallet_chart() {
    show_chart_window<WalletChartWindow, std::vector<WalletTotal>>(*m_ctx, m_side.wallet_chart,
                                                                   [] { return get_wallet_totals(); }, this);
}

void KorviWallet::show_monthly_chart() {
    show_chart_window<MonthlyChartWindow, std::vector<MonthlyTotal>>(*m_ctx, m_side.monthly_chart,
                                                                     [] { return get_monthly_totals(); }, this);
}

void KorviWallet::show_yearly_overview() {
    auto *win = open_side_window(*m_ctx, m_side.yearly_overview, "Yearly overview",
                                 [this] { return new YearlyOverviewWindow(*m_ctx, m_overview_year, this); });
    if (win) connect(win, &YearlyOverviewWindow::year_changed, this, [this](int year) { m_overview_year = year; });
}

void KorviWallet::export_excel() {
    korvi::export_excel(*m_ctx, m_ui.actions ? m_ui.actions->excel_button() : nullptr);
}

void KorviWallet::export_pdf_report() {
    // QPdfWriter is part of the toolkit this program links: it cannot be missing.
    auto *dlg = open_side_window(*m_ctx, m_side.pdf_range, "PDF Report",
                                 [this] { return new PdfRangeDialog(*m_ctx, this); });
    if (!dlg) return;
    connect(dlg, &PdfRangeDialog::range_chosen, this, [this](const QString &first, const QString &last) {
        run_guarded([&] {
            write_pdf_report_for(*m_ctx, first, last, m_ui.actions ? m_ui.actions->pdf_button() : nullptr);
        });
    });
}

}  // namespace korvi
