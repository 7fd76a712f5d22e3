/*
 * Builds the toast frame and shows it through ToastHost, which keeps at most one toast over its
 * window. show_toast first clears any current toast, then creates a frame parented to the window
 * and centres it near the bottom edge. It also starts a single-shot timer owned by that frame. The
 * timeout and an Undo click both go through hide_toast, which stops the timer and schedules the
 * frame for deletion. The QPointer members let current_text, current and current_duration_ms
 * report nothing once the frame is gone.
 */
#include "ui/main/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "ui/main/form_helpers.h"

namespace korvi {

Toast::Toast(QWidget *parent, const QString &text, bool with_undo) : QFrame(parent) {
    const ThemeColors &c = theme();
    setObjectName("toast");
    setStyleSheet(QStringLiteral("QFrame#toast { background-color: %1; border-radius: 10px; }").arg(c.TEXT_DARK));
    auto *h = new QHBoxLayout(this);
    // The right margin is zero because the spacing added after the last item (8, or 12 with Undo)
    // supplies the right padding.
    h->setContentsMargins(16, 8, 0, 8);
    h->setSpacing(8);
    m_label = new QLabel(text, this);
    m_label->setObjectName("toast_label");
    // Plain text, so markup characters in a message are shown as typed.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(ui_font(12, true));
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.CARD_BG));
    h->addWidget(m_label);
    if (with_undo) {
        m_undo = new QPushButton(korvi::tr("undo"), this);
        m_undo->setObjectName("toast_undo");
        m_undo->setMinimumWidth(60);  // and as wide as its text ("နောက်ပြန်ရန်" is longer)
        m_undo->setFixedHeight(24);
        m_undo->setCursor(Qt::PointingHandCursor);
        ui::paint_button(m_undo, c.GOLD, c.GOLD_DARK, QStringLiteral("#ffffff"), QString(), 6, 10);
        h->addWidget(m_undo);
        h->addSpacing(12);
    } else {
        h->addSpacing(8);
    }
}

QString Toast::text() const { return m_label->text(); }

ToastHost::ToastHost(QWidget *window) : QObject(window), m_window(window) { setObjectName("toast_host"); }

void ToastHost::show_toast(const QString &text, std::function<void()> undo_action, int ms) {
    hide_toast();
    // The old toast is cleared even when the window is already gone; in that case nothing new is
    // shown.
    if (!m_window) return;
    // An Undo toast stays at least 5000 ms: the default 2600 becomes 5000, while 8000 stays 8000.
    if (undo_action) ms = std::max(ms, 5000);
    auto *toast = new Toast(m_window, text, bool(undo_action));
    if (QPushButton *undo = toast->undo_button()) {
        // Hiding comes before the action, so a toast that the undo action shows itself is not
        // removed by this one.
        connect(undo, &QPushButton::clicked, this, guarded([this, undo_action] {
                    hide_toast();
                    undo_action();
                }));
    }
    // The size must be laid out before it is used to centre the frame horizontally 24 px above the
    // window's bottom edge.
    toast->adjustSize();
    toast->move((m_window->width() - toast->width()) / 2, m_window->height() - toast->height() - 24);
    toast->show();
    toast->raise();
    m_toast = toast;
    // The timer is a child of the toast, so it is deleted together with the toast.
    auto *timer = new QTimer(toast);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, guarded([this] { hide_toast(); }));
    timer->start(ms);
    m_timer = timer;
}

void ToastHost::hide_toast() {
    if (m_timer) m_timer->stop();
    if (m_toast) {
        m_toast->hide();
        // deleteLater rather than delete, because hide_toast runs from the toast's own Undo click
        // and its timer's timeout.
        m_toast->deleteLater();
    }
    m_toast = nullptr;
    m_timer = nullptr;
}

QString ToastHost::current_text() const { return m_toast ? m_toast->text() : QString(); }

// This is the interval actually started, i.e. after the 5000 ms minimum for Undo toasts.
int ToastHost::current_duration_ms() const { return m_timer ? m_timer->interval() : 0; }

}  // namespace korvi
