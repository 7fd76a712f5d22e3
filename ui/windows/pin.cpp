// PIN gate at start and the PIN settings window.
#include "ui/windows/pin.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "store/settings.h"
#include "ui/windows/side_dialog.h"

namespace korvi {

QString hash_pin(const QString &pin) {
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool is_valid_pin(const QString &pin) {
    QString t = pin.trimmed();
    // Digits outside the BMP do not occur in any keyboard's digit row.
    if (t.size() != 4) return false;
    for (QChar ch : t)
        if (ch.category() != QChar::Number_DecimalDigit) return false;
    return true;
}

namespace {

// Closing the lock window with the title-bar button ends the program; Escape
// does nothing. The lock window never ends the program by being the last
// window to close: after a right PIN it closes before the main window shows.
class LockWindow : public QDialog {
public:
    LockWindow(KorviWallet *main) : QDialog(nullptr), main_(main) { setAttribute(Qt::WA_QuitOnClose, false); }
    bool unlocked = false;

    // The title-bar button arrives here through closeEvent.
    void reject() override {
        QDialog::reject();
        if (unlocked) return;
        if (main_) main_->close_without_saving();
        // The main window never showed, so its close alone does not end the loop.
        QCoreApplication::quit();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape) return;  // QDialog would reject
        QDialog::keyPressEvent(event);
    }

private:
    QPointer<KorviWallet> main_;
};

QString stored_hash() { return QString::fromStdString(get_setting("pin_hash", "").value_or("")); }

}  // namespace

void KorviWallet::_show_main_now() {
    run_guarded([this] {
        show();
        raise();
        activateWindow();
    });
}

void KorviWallet::check_pin_and_show() {
    QString stored = stored_hash();
    if (stored.isEmpty()) {
        QTimer::singleShot(0, this, guarded([this] { _show_main_now(); }));
        return;
    }
    auto *win = new LockWindow(this);
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->setObjectName("lock_window");
    win->setWindowTitle("Enter PIN");
    win->setFixedSize(380, 380);
    auto *outer = new QVBoxLayout(win);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *card = new QFrame(win);
    card->setObjectName("lock_card");
    card->setProperty("korviRole", "card");
    outer->addWidget(card);
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(16, 20, 16, 16);
    l->setSpacing(4);
    l->addStretch(1);
    auto add_label = [&](const QString &text, int size, bool bold, const char *tone) {
        auto *lab = new QLabel(text, card);
        lab->setFont(ui_font(size, bold));
        lab->setAlignment(Qt::AlignCenter);
        set_tone(lab, tone);
        l->addWidget(lab);
        return lab;
    };
    add_label(QStringLiteral("💰"), 36, false, "dark");
    add_label(QStringLiteral("Korvi Wallet"), 24, true, "gold_dark");
    add_label(korvi::tr("pin_secure_sub"), 11, false, "muted");
    l->addSpacing(20);
    add_label(korvi::tr("pin_enter"), 13, true, "dark");
    auto *entry = new QLineEdit(card);
    entry->setObjectName("pin_entry");
    entry->setFixedSize(210, 40);
    entry->setAlignment(Qt::AlignCenter);
    entry->setFont(ui_font(18));
    entry->setEchoMode(QLineEdit::Password);
    entry->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
    l->addWidget(entry, 0, Qt::AlignHCenter);
    auto *err = add_label(QString(), 11, false, "red");
    err->setObjectName("pin_error");
    err->setFixedHeight(20);
    auto *unlock = new QPushButton(korvi::tr("pin_unlock"), card);
    unlock->setObjectName("pin_unlock_btn");
    unlock->setProperty("korviRole", "primary");
    unlock->setFont(ui_font(13, true));
    unlock->setFixedSize(210, 40);
    unlock->setAutoDefault(false);  // Enter is handled by the entry alone
    l->addWidget(unlock, 0, Qt::AlignHCenter);
    l->addStretch(1);

    QPointer<LockWindow> w = win;
    auto try_unlock = guarded([this, w, entry, err, stored] {
        if (!w) throw DestroyedWidgetError();
        if (hash_pin(entry->text()) == stored) {  // as typed, not trimmed
            w->unlocked = true;
            w->setModal(false);
            w->close();
            lock_window = nullptr;
            QTimer::singleShot(0, this, guarded([this] { _show_main_now(); }));
        } else {
            err->setText(korvi::tr("pin_wrong"));
            entry->clear();
        }
    });
    connect(unlock, &QPushButton::clicked, this, try_unlock);
    connect(entry, &QLineEdit::returnPressed, this, try_unlock);
    lock_window = win;
    QTimer::singleShot(0, this, guarded([w, entry] {
                           if (!w) return;
                           w->setWindowModality(Qt::ApplicationModal);
                           w->show();
                           w->raise();
                           w->activateWindow();
                           entry->setFocus();
                       }));
}

void KorviWallet::show_pin_settings() {
    bool had_pin = !stored_hash().isEmpty();
    auto [win, l] = make_side_dialog(this, "pin_settings_window", "PIN settings", korvi::tr("pin_title"), 8);
    auto *status = new QLabel(korvi::tr(had_pin ? "pin_set" : "pin_not_set"), win);
    status->setObjectName("pin_status");
    status->setFont(ui_font(12));
    status->setAlignment(Qt::AlignCenter);
    set_tone(status, "muted");
    l->addWidget(status);
    auto *entry = new QLineEdit(win);
    entry->setObjectName("new_pin_entry");
    entry->setFixedWidth(150);
    entry->setAlignment(Qt::AlignCenter);
    entry->setEchoMode(QLineEdit::Password);
    entry->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    entry->setPlaceholderText(korvi::tr("pin_ph"));
    l->addWidget(entry, 0, Qt::AlignHCenter);
    auto *save = new QPushButton(korvi::tr("pin_save"), win);
    save->setObjectName("pin_save_btn");
    save->setProperty("korviRole", "primary");
    save->setFixedWidth(150);
    l->addWidget(save, 0, Qt::AlignHCenter);
    QPointer<QDialog> w = win;
    connect(save, &QPushButton::clicked, this, guarded([this, w, entry] {
                if (!w) throw DestroyedWidgetError();
                QString pin = entry->text().trimmed();
                if (!is_valid_pin(pin)) {
                    dialogs().error(w, "Invalid PIN", "PIN must be exactly 4 digits.");
                    return;
                }
                set_setting("pin_hash", hash_pin(pin).toStdString());
                w->close();
                show_toast(korvi::tr("toast_pin_updated"));
            }));
    if (had_pin) {
        auto *remove = new QPushButton(korvi::tr("pin_remove"), win);
        remove->setObjectName("pin_remove_btn");
        remove->setProperty("korviRole", "danger");
        remove->setFixedWidth(150);
        l->addWidget(remove, 0, Qt::AlignHCenter);
        connect(remove, &QPushButton::clicked, this, guarded([this, w] {
                    if (!w) throw DestroyedWidgetError();
                    set_setting("pin_hash", "");
                    w->close();
                    show_toast(korvi::tr("toast_pin_removed"));
                }));
    }
    l->addStretch(1);
    pin_settings_window = win;
    win->show();
    _schedule_bring_front(win);
}

}  // namespace korvi
