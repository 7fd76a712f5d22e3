// Toasts at the bottom of the main window.

#include <QHBoxLayout>
#include <QTimer>

#include "app/error_guard.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "app/theme.h"
#include "ui/main/form_helpers.h"
#include "ui/main/toast_frame.h"

namespace korvi {

ToastFrame::ToastFrame(QWidget *parent, const QString &text, bool with_undo) : QFrame(parent) {
    const ThemeColors &c = theme();
    setObjectName("toast");
    setStyleSheet(QStringLiteral("QFrame#toast { background-color: %1; border-radius: 10px; }").arg(c.TEXT_DARK));
    auto *h = new QHBoxLayout(this);
    // The zero right margin leaves the right padding to the spacing added after the last item: 8,
    // or 12 with Undo.
    h->setContentsMargins(16, 8, 0, 8);
    h->setSpacing(8);
    label_ = new QLabel(text, this);
    label_->setObjectName("toast_label");
    // Plain text, so markup characters in a message are shown as typed.
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(ui_font(12, true));
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.CARD_BG));
    h->addWidget(label_);
    if (with_undo) {
        undo_ = new QPushButton(korvi::tr("undo"), this);
        undo_->setObjectName("toast_undo");
        undo_->setMinimumWidth(60);  // and as wide as its text ("နောက်ပြန်ရန်" is longer)
        undo_->setFixedHeight(24);
        undo_->setCursor(Qt::PointingHandCursor);
        ui::paint_button(undo_, c.GOLD, c.GOLD_DARK, QStringLiteral("#ffffff"), QString(), 6, 10);
        h->addWidget(undo_);
        h->addSpacing(12);
    } else {
        h->addSpacing(8);
    }
}

void KorviWallet::show_toast(const QString &text, std::function<void()> undo_action, int ms) {
    _hide_toast();
    // With an Undo action the toast stays at least 5000 ms: 2600 becomes 5000, a longer time is
    // kept.
    if (undo_action) ms = std::max(ms, 5000);
    auto *toast = new ToastFrame(this, text, bool(undo_action));
    if (QPushButton *undo = toast->undo_button()) {
        // Hiding runs first, so a toast shown by the undo action itself survives.
        connect(undo, &QPushButton::clicked, this, guarded([this, undo_action] {
                    _hide_toast();
                    undo_action();
                }));
    }
    // The size is settled first, so the position below centres the frame in the main window, 24 px
    // above its bottom edge.
    toast->adjustSize();
    toast->move((width() - toast->width()) / 2, height() - toast->height() - 24);
    toast->show();
    toast->raise();
    _toast_frame = toast;
    // Owned by the frame, so deleting the frame deletes the timer too.
    auto *timer = new QTimer(toast);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, guarded([this] { _hide_toast(); }));
    timer->start(ms);
    _toast_after_id = timer;
}

void KorviWallet::_hide_toast() {
    // Either pointer may be null; the frame goes through deleteLater because this runs from its
    // own Undo click and its timer's timeout.
    if (_toast_after_id) _toast_after_id->stop();
    if (_toast_frame) {
        _toast_frame->hide();
        _toast_frame->deleteLater();
    }
    _toast_frame = nullptr;
    _toast_after_id = nullptr;
}

}  // namespace korvi
