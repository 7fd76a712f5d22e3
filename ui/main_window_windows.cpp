// The main window's PIN gate at start and the opening of its side windows.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "ui/main_window.h"
#include "ui/windows/about.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "ui/main/dashboard.h"
#include "ui/main/transaction_form.h"
#include "ui/windows/budget_limits.h"
#include "ui/windows/debt_ledger.h"
#include "ui/windows/exchange_rates.h"
#include "ui/windows/list_manager.h"
#include "ui/windows/onboarding_tour.h"
#include "ui/windows/pin.h"
#include "ui/windows/pin_lock.h"
#include "ui/windows/pin_settings.h"
#include "ui/windows/side_window.h"
#include "ui/windows/update_check.h"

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

void KorviWallet::show_about() {
    if (!m_side.update_check) m_side.update_check = new UpdateCheck(*m_ctx, this);
    auto *win = new AboutWindow(*m_ctx, this);
    m_side.about = win;
    m_side.update_check->set_button(win->check_button());
    connect(win, &AboutWindow::update_check_requested, m_side.update_check, &UpdateCheck::check_for_updates);
    win->show();
    m_ctx->schedule_bring_front(win);
}

// ---- the lists, budgets, debts and the first-run tour

namespace {

// After a list changed: every row, menu and tile is read again (a rename
// rewrites the rows the table shows), and the form selects an added or
// renamed category. A filter on a name the menus no longer offer (its menu
// now shows "All") is dropped, so the table shows what the filter bar says.
void follow_list_change(KorviWallet &w, const Sections &ui, const QString &type, const QString &chosen) {
    w.refresh_all(w.view().filter);
    const LedgerView &v = w.view();
    auto offered = [](const std::optional<std::string> &name, std::initializer_list<const std::vector<std::string> *> lists) {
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
    if (!wallet_ok || !category_ok) w.refresh_all(f);
    if (!chosen.isEmpty() && ui.form && ui.form->current_type() == type) ui.form->select_category(chosen);
}

}  // namespace

void KorviWallet::show_manage_categories() {
    const QString type = m_ui.form ? m_ui.form->current_type() : QStringLiteral("Income");
    if (type != "Income" && type != "Expense") {
        m_ctx->dialogs().info(this, "Transfer mode", "Switch to Income or Expense to manage categories.");
        return;
    }
    auto *win = open_side_window(*m_ctx, m_side.category_manager, "Manage categories", [this, type] {
        return new ListManagerWindow(*m_ctx, ListManagerWindow::Kind::Categories, type, this);
    });
    if (win)
        connect(win, &ListManagerWindow::list_changed, this, [this](const QString &t, const QString &chosen) {
            run_guarded([&] { follow_list_change(*this, m_ui, t, chosen); });
        });
}

void KorviWallet::show_manage_wallets() {
    auto *win = open_side_window(*m_ctx, m_side.wallet_manager, "Manage wallets", [this] {
        return new ListManagerWindow(*m_ctx, ListManagerWindow::Kind::Wallets, QString(), this);
    });
    if (win)
        connect(win, &ListManagerWindow::list_changed, this, [this](const QString &t, const QString &chosen) {
            run_guarded([&] { follow_list_change(*this, m_ui, t, chosen); });
        });
}

void KorviWallet::show_budget() {
    auto *win = open_side_window(*m_ctx, m_side.budget_limits, "Budget",
                                 [this] { return new BudgetLimitsWindow(*m_ctx, this); });
    if (!win) return;
    connect(win, &BudgetLimitsWindow::expense_categories_read, this, [this](const std::vector<std::string> &cats) {
        run_guarded([&] { refresh_category_menus(std::nullopt, cats); });
    });
    connect(win, &BudgetLimitsWindow::budget_saved, this, guarded([this] {
                refresh_all(m_view.filter);
                check_budget_alerts();
            }));
}

void KorviWallet::show_debt_ledger() {
    auto *win = open_side_window(*m_ctx, m_side.debt_ledger, "Debt Ledger", [this] {
        return new DebtLedgerWindow(*m_ctx, this, [this] {
            return m_ui.dashboard ? m_ui.dashboard->wallet_names() : std::vector<std::string>{};
        });
    });
    if (!win) return;
    connect(win, &DebtLedgerWindow::debts_changed, this, guarded([this] {
                if (m_ui.dashboard) m_ui.dashboard->refresh_debts_summary(get_debt_totals());
            }));
    connect(win, &DebtLedgerWindow::ledger_changed, this, guarded([this] { refresh_all(m_view.filter); }));
}

void KorviWallet::maybe_show_onboarding() {
    if (get_setting("onboarding_done", std::string()).value_or("") == "1") return;
    // Hidden behind the PIN lock: ask again until the window shows; a closed
    // window takes its timer with it.
    if (!isVisible()) {
        QTimer::singleShot(500, this, guarded([this] { maybe_show_onboarding(); }));
        return;
    }
    show_onboarding();
}

void KorviWallet::show_onboarding() {
    if (m_side.onboarding) {
        m_ctx->bring_window_front(m_side.onboarding);
        return;
    }
    auto *win = open_side_window(*m_ctx, m_side.onboarding, "Welcome",
                                 [this] { return new OnboardingTour(*m_ctx, this); });
    if (win)
        connect(win, &OnboardingTour::get_started, this, guarded([this] {
                    if (m_ui.form) m_ui.form->quick_add_focus();
                }));
}

}  // namespace korvi
