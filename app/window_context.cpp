/*
 * Implements the WindowContext helpers. Boxes, clock and palette come from the program-wide
 * accessors, and the side-window calls reparent, raise and focus a window inside run_guarded, then
 * give its buttons the hand cursor.
 */
#include "app/window_context.h"

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/theme.h"
#include "store/clock.h"

namespace korvi {

Dialogs &WindowContext::dialogs() const { return korvi::dialogs(); }

std::shared_ptr<const Clock> WindowContext::clock() const { return korvi::clock(); }

const ThemeColors &WindowContext::colors() const { return theme(); }

void WindowContext::bring_window_front(QWidget *win) const {
    if (!win) return;
    run_guarded([&] {
        // The owner is the parent's top-level window, or the main window when there is no parent.
        // A plain child widget becomes a Qt::Window under that owner.
        QWidget *owner = win->parentWidget() ? win->parentWidget()->window() : m_window;
        if (owner && owner != win && !win->isWindow()) win->setParent(owner, win->windowFlags() | Qt::Window);
        // The flag is set only when it is missing, because changing window flags hides a shown
        // widget; the isHidden check below shows it again.
        if (!(win->windowFlags() & Qt::WindowStaysOnTopHint)) win->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (win->isHidden()) win->show();
        win->raise();
        win->activateWindow();
        win->setFocus(Qt::OtherFocusReason);
    });
    apply_button_cursors(win);
}

void WindowContext::schedule_bring_front(QWidget *win) const {
    QPointer<QWidget> w = win;
    QPointer<QWidget> owner = m_window;
    // With win as the timer's context the call is dropped if win is destroyed first. The QPointers
    // then recheck both windows when the timer fires.
    QTimer::singleShot(50, win, guarded([this, w, owner] {
                           if (w && owner) bring_window_front(w);
                       }));
}

void WindowContext::alert_already_open(QWidget *win, const QString &name) const {
    dialogs().info(m_window, "Already open", name + " is already open.\nIt has been brought to the front.");
    bring_window_front(win);
}

void WindowContext::apply_button_cursors(QWidget *root) {
    if (!root) return;
    // findChildren searches recursively, so nested buttons are covered, but root itself is not.
    for (auto *b : root->findChildren<QAbstractButton *>()) b->setCursor(Qt::PointingHandCursor);
}

}  // namespace korvi
