/*
 * Flags a date entry as invalid while its text is not a date, and builds the row of an entry plus
 * a 📅 button. The entry flag is the "invalid" property, which the style sheet reads. The button
 * opens the DatePicker with the entry as both its target and its anchor.
 */
#include "ui/main/date_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "app/error_guard.h"
#include "app/theme.h"
#include "store/dates.h"
#include "ui/main/date_picker.h"
#include "ui/main/form_helpers.h"

namespace korvi {

void attach_date_validation(QLineEdit *entry, bool allow_empty) {
    if (!entry) return;
    // The guarded pointer lets the slot return quietly if the entry has been destroyed before a
    // later text change arrives.
    QPointer<QLineEdit> e(entry);
    QObject::connect(entry, &QLineEdit::textChanged, entry,
                     ui::guarded1<const QString &>([e, allow_empty](const QString &text) {
                         if (!e) return;
                         const std::string t = text.trimmed().toStdString();
                         const bool ok = (allow_empty && t.empty()) || parse_app_date(t).has_value();
                         // The widget is repolished only when validity actually flips, not on
                         // every keystroke.
                         if (e->property("invalid").toBool() == !ok) return;
                         e->setProperty("invalid", !ok);
                         // Unpolish then polish makes the style sheet re-read the changed
                         // property; without them the border would keep its old look.
                         e->style()->unpolish(e);
                         e->style()->polish(e);
                     }));
}

DateField::DateField(QWidget *parent, int width) : QWidget(parent) {
    const ThemeColors &c = theme();
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    m_entry = new QLineEdit(this);
    m_entry->setFixedWidth(width);
    m_entry->setPlaceholderText(QStringLiteral("DD/MM/YYYY"));
    auto *btn = new QPushButton(QStringLiteral("📅"), this);
    btn->setObjectName("date_picker_btn");
    btn->setFixedSize(30, 28);
    ui::paint_button(btn, c.SURFACE_SOFT, c.HOVER_SOFT, c.BLUE, c.CARD_BORDER, 6, 10);
    h->addWidget(m_entry);
    h->addWidget(btn);
    // The entry is both the field the picked day is written into and the widget the popup opens
    // just below.
    connect(btn, &QPushButton::clicked, this, guarded([this] { DatePicker::open(m_entry, m_entry); }));
}

}  // namespace korvi
