/*
 * Builds a small PIN dialog on the side-dialog frame, so it is 320×300 and deleted on close. The
 * status line and the remove button depend on whether a PIN hash is stored when the window opens.
 * Save and remove both write the "pin_hash" setting, close the window and show a toast through the
 * window context.
 */
#include "ui/windows/pin_settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/window_context.h"
#include "store/settings.h"
#include "ui/windows/pin.h"
#include "ui/windows/side_dialog.h"

namespace korvi {

PinSettingsWindow::PinSettingsWindow(const WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    // Read once: the status text and the remove button are not refreshed while the window stays
    // open.
    const bool had_pin = !stored_pin_hash().isEmpty();
    QVBoxLayout *l = start_side_dialog(this, "pin_settings_window", "PIN settings", korvi::tr("pin_title"), 8);
    auto *status = new QLabel(korvi::tr(had_pin ? "pin_set" : "pin_not_set"), this);
    status->setObjectName("pin_status");
    status->setFont(ui_font(12));
    status->setAlignment(Qt::AlignCenter);
    set_tone(status, "muted");
    l->addWidget(status);
    m_entry = new QLineEdit(this);
    m_entry->setObjectName("new_pin_entry");
    m_entry->setFixedWidth(150);
    m_entry->setAlignment(Qt::AlignCenter);
    m_entry->setEchoMode(QLineEdit::Password);
    m_entry->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_entry->setPlaceholderText(korvi::tr("pin_ph"));
    l->addWidget(m_entry, 0, Qt::AlignHCenter);
    auto *save = new QPushButton(korvi::tr("pin_save"), this);
    save->setObjectName("pin_save_btn");
    save->setProperty("korviRole", "primary");
    save->setFixedWidth(150);
    l->addWidget(save, 0, Qt::AlignHCenter);
    connect(save, &QPushButton::clicked, this, guarded([this] { save_pin(); }));
    if (had_pin) {
        auto *remove = new QPushButton(korvi::tr("pin_remove"), this);
        remove->setObjectName("pin_remove_btn");
        remove->setProperty("korviRole", "danger");
        remove->setFixedWidth(150);
        l->addWidget(remove, 0, Qt::AlignHCenter);
        connect(remove, &QPushButton::clicked, this, guarded([this] { remove_pin(); }));
    }
    l->addStretch(1);
}

void PinSettingsWindow::save_pin() {
    // Trimmed before the check, so " 1234 " is accepted as "1234".
    const QString pin = m_entry->text().trimmed();
    if (!is_valid_pin(pin)) {
        m_ctx.dialogs().error(this, "Invalid PIN", "PIN must be exactly 4 digits.");
        return;
    }
    // Only the hash of the normalized PIN is written to the setting, not the digits themselves.
    set_setting("pin_hash", hash_pin(normalized_pin(pin)).toStdString());
    close();
    m_ctx.show_toast(korvi::tr("toast_pin_updated"));
}

void PinSettingsWindow::remove_pin() {
    // Stores an empty hash; the constructor treats an empty stored_pin_hash() as no PIN and offers
    // no remove button.
    set_setting("pin_hash", "");
    close();
    m_ctx.show_toast(korvi::tr("toast_pin_removed"));
}

}  // namespace korvi
