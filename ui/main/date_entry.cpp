// Date entries: the live border validation and the entry + 📅 pair.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "app/error_guard.h"
#include "app/main_window.h"
#include "app/theme.h"
#include "store/dates.h"
#include "ui/main/form_helpers.h"

namespace korvi {

// Sets a boolean "invalid" property on the entry for the style sheet to match. The text is trimmed
// before parsing. With allow_empty, a blank entry counts as valid.
void KorviWallet::_attach_date_validation(QLineEdit *entry, bool allow_empty) {
    if (!entry) return;
    // The QPointer lets the handler return early once the entry has been destroyed.
    QPointer<QLineEdit> e(entry);
    connect(entry, &QLineEdit::textChanged, entry, ui::guarded1<const QString &>([e, allow_empty](const QString &text) {
                if (!e) return;
                const std::string t = text.trimmed().toStdString();
                const bool ok = (allow_empty && t.empty()) || parse_app_date(t).has_value();
                // Returns when the property already holds this state, so unpolish and polish run
                // only on a change; they make the style re-read the property.
                if (e->property("invalid").toBool() == !ok) return;
                e->setProperty("invalid", !ok);
                e->style()->unpolish(e);
                e->style()->polish(e);
            }));
}

// Returns a row holding an entry of width w and a 📅 button. The entry itself is handed back
// through the reference parameter.
QWidget *KorviWallet::_date_field(QWidget *parent, QLineEdit *&entry, int w) {
    const ThemeColors &c = theme();
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    entry = new QLineEdit(row);
    entry->setFixedWidth(w);
    entry->setPlaceholderText(QStringLiteral("DD/MM/YYYY"));
    auto *btn = new QPushButton(QStringLiteral("📅"), row);
    btn->setObjectName("date_picker_btn");
    btn->setFixedSize(30, 28);
    ui::paint_button(btn, c.SURFACE_SOFT, c.HOVER_SOFT, c.BLUE, c.CARD_BORDER, 6, 10);
    h->addWidget(entry);
    h->addWidget(btn);
    QPointer<QLineEdit> e(entry);
    // The picker receives the entry both as its target and as its anchor. A click after the entry
    // is gone does nothing.
    connect(btn, &QPushButton::clicked, this, guarded([this, e] {
                if (e) open_date_picker(e, e);
            }));
    return row;
}

}  // namespace korvi
