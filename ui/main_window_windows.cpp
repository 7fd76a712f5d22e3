// The main window's PIN gate at start and the first-run tour behind it.
#include <QCoreApplication>
#include <QTimer>

#include "app/error_guard.h"
#include "store/settings.h"
#include "ui/main_window.h"
#include "ui/windows/pin.h"
#include "ui/windows/pin_lock.h"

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
