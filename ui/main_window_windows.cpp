// The main window's PIN gate at start and the first-run tour behind it.
#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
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

void KorviWallet::maybe_show_onboarding() {
    if (get_setting("onboarding_done", std::string()).value_or("") == "1") return;
    // Hidden behind the PIN lock: ask again until the window shows; a closed
    // window takes its timer with it.
    if (!isVisible()) {
        QTimer::singleShot(500, this, guarded([this] { maybe_show_onboarding(); }));
        return;
    }
    m_windows->show_onboarding();
}

}  // namespace korvi
