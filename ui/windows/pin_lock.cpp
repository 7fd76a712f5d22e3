/*
 * Holds the program behind a PIN prompt until the typed PIN matches the hash given at
 * construction. present shows it application-modal with the focus in the entry. The Unlock button
 * and Enter both call try_unlock. A wrong PIN clears the entry; a right one rewrites an older-form
 * hash, sets m_unlocked, closes and emits unlocked. Any other close passes through reject and
 * emits closed_locked, and Escape is swallowed so that only the title bar can get there.
 */
#include "ui/windows/pin_lock.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "store/settings.h"
#include "ui/windows/pin.h"

namespace korvi {

PinLockWindow::PinLockWindow(QString stored_hash) : QDialog(nullptr), m_stored_hash(std::move(stored_hash)) {
    // Never the "last window" that ends the program: after a right PIN it
    // closes before the main window shows.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The dialog frees itself after either unlocking or being closed while locked.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("lock_window");
    setWindowTitle("Enter PIN");
    setFixedSize(380, 380);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *card = new QFrame(this);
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
    m_entry = new QLineEdit(card);
    m_entry->setObjectName("pin_entry");
    m_entry->setFixedSize(210, 40);
    m_entry->setAlignment(Qt::AlignCenter);
    m_entry->setFont(ui_font(18));
    m_entry->setEchoMode(QLineEdit::Password);
    m_entry->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
    l->addWidget(m_entry, 0, Qt::AlignHCenter);
    m_error = add_label(QString(), 11, false, "red");
    m_error->setObjectName("pin_error");
    m_error->setFixedHeight(20);
    auto *unlock = new QPushButton(korvi::tr("pin_unlock"), card);
    unlock->setObjectName("pin_unlock_btn");
    unlock->setProperty("korviRole", "primary");
    unlock->setFont(ui_font(13, true));
    unlock->setFixedSize(210, 40);
    unlock->setAutoDefault(false);  // Enter is handled by the entry alone
    l->addWidget(unlock, 0, Qt::AlignHCenter);
    l->addStretch(1);
    connect(unlock, &QPushButton::clicked, this, guarded([this] { try_unlock(); }));
    // Both paths share try_unlock; the button is not auto-default, so Enter does not fire it a
    // second time.
    connect(m_entry, &QLineEdit::returnPressed, this, guarded([this] { try_unlock(); }));
}

void PinLockWindow::present() {
    run_guarded([this] {
        setWindowModality(Qt::ApplicationModal);
        show();
        raise();
        activateWindow();
        m_entry->setFocus();
    });
}

void PinLockWindow::try_unlock() {
    bool earlier_form = false;
    // pin_matches normalises the text itself, so ASCII and Myanmar digits typed for the same PIN
    // both unlock.
    if (!pin_matches(m_entry->text(), m_stored_hash, &earlier_form)) {
        m_error->setText(korvi::tr("pin_wrong"));
        // The next attempt starts from an empty entry, while the error text stays visible.
        m_entry->clear();
        return;
    }
    // Rehashing the normalised text means the next unlock matches on pin_matches' first hash, with
    // no mix search.
    if (earlier_form) set_setting("pin_hash", hash_pin(normalized_pin(m_entry->text())).toStdString());
    // Set before close: close reaches reject, which checks this flag, and without it a right PIN
    // would also emit closed_locked.
    m_unlocked = true;
    setModal(false);
    close();
    Q_EMIT unlocked();
}

void PinLockWindow::reject() {
    // The title-bar button arrives here through closeEvent.
    QDialog::reject();
    if (!m_unlocked) Q_EMIT closed_locked();
}

void PinLockWindow::keyPressEvent(QKeyEvent *event) {
    // QDialog would turn Escape into reject and closed_locked; returning here stops it before it
    // reaches QDialog.
    if (event->key() == Qt::Key_Escape) return;  // QDialog would reject: only the title bar ends the program
    QDialog::keyPressEvent(event);
}

}  // namespace korvi
