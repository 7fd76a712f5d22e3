/*
 * An edit dialog for one stored debt. The constructor fills entries from the record: numbers as
 * plain text, dates in display form, and an absent date or note as an empty field. `confirm_edit`
 * parses and checks the amount, rate and dates, builds a `DebtUpdate` from every field and passes
 * it to `update_debt` with the id kept from construction. Any refusal, whether from parsing or a
 * `StoreError`, is shown through the context's dialogs and the window stays open; success closes
 * it and emits `saved`.
 */
#include "ui/windows/debt_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "store/dates.h"
#include "store/form_input.h"
#include "store/ledger.h"
#include "store/money.h"
#include "store/store_error.h"
#include "ui/main/date_field.h"
#include "ui/main/form_helpers.h"
#include "ui/windows/debt_fields.h"
#include "ui/windows/plain_buttons.h"

namespace korvi {

using ui::q;

namespace {

// An absent or empty stored date shows as an empty field; anything else is converted to display
// form.
QString display_or_empty(const std::optional<std::string> &iso) {
    return iso && !iso->empty() ? q(to_display_date(*iso)) : QString();
}

}  // namespace

DebtEditWindow::DebtEditWindow(const WindowContext &ctx, const DebtRecord &debt, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_id(debt.id) {
    const ThemeColors &c = theme();
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("debt_edit_window");
    setWindowTitle(korvi::tr("debt_edit_title"));
    resize(340, 520);
    setMinimumSize(320, 440);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);
    auto *heading = new QLabel(korvi::tr("debt_edit_title"), this);
    heading->setFont(ui_font(14, true));
    heading->setAlignment(Qt::AlignCenter);
    set_tone(heading, "dark");
    v->addWidget(heading);

    // Entries are created without a parent; `captioned_field` reparents them into its column.
    auto entry = [&](const char *name, const QString &text, int width) {
        auto *e = new QLineEdit(text);
        e->setObjectName(name);
        e->setFixedWidth(width);
        return e;
    };
    // `out` receives the `DateField`'s inner entry, so `confirm_edit` reads the date from the
    // member and never from the field itself.
    auto date = [&](const char *name, const std::optional<std::string> &iso, QLineEdit *&out) {
        auto *f = new DateField(nullptr, 190);
        out = f->entry();
        out->setObjectName(name);
        out->setText(display_or_empty(iso));
        attach_date_validation(out, true);
        return f;
    };
    m_person = entry("edit_person_entry", q(debt.person), 260);
    // Written as plain numbers so that `parse_number` can read them back unchanged on Save.
    m_amount = entry("edit_amount_entry", q(plain_number_text(debt.amount)), 260);
    m_rate = entry("edit_rate_entry", q(plain_number_text(debt.interest_rate)), 260);
    v->addWidget(captioned_field(this, korvi::tr("debt_person"), m_person));
    v->addWidget(captioned_field(this, korvi::tr("debt_amount_ph"), m_amount));
    v->addWidget(captioned_field(this, korvi::tr("debt_interest_rate_ph"), m_rate));
    v->addWidget(captioned_field(this, korvi::tr("debt_start_date"), date("edit_start_entry", debt.start_date, m_start)));
    v->addWidget(captioned_field(this, korvi::tr("debt_due_date"), date("edit_due_entry", debt.due_date, m_due)));
    m_note = entry("edit_note_entry", q(debt.note.value_or("")), 260);
    m_note->setPlaceholderText(korvi::tr("debt_note_ph"));
    v->addWidget(captioned_field(this, korvi::tr("form_note"), m_note));
    v->addSpacing(6);
    auto *save = new QPushButton(korvi::tr("save"), this);
    save->setObjectName("edit_save_btn");
    save->setFixedWidth(200);
    ui::paint_button(save, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"));
    v->addWidget(save, 0, Qt::AlignHCenter);
    v->addStretch(1);
    connect(save, &QPushButton::clicked, this, guarded([this] { confirm_edit(); }));
    // This must come after every field is added, because it walks the children that exist at this
    // moment.
    bind_labels_to_entries(this);
    no_auto_default(this);
}

void DebtEditWindow::confirm_edit() {
    Dialogs &boxes = m_ctx.dialogs();
    // A failed parse shows its error and stops before any date is read.
    const auto amount = parse_number(m_amount->text().toStdString());
    if (!amount) {
        boxes.error(this, korvi::tr("err_invalid_amount_title"), korvi::tr("err_amount_number"));
        return;
    }
    // A negative rate is the store's to refuse here.
    const auto rate = parse_interest_rate(m_rate->text().toStdString());
    if (!rate) {
        boxes.error(this, korvi::tr("err_invalid_amount_title"), korvi::tr("err_debt_interest_negative"));
        return;
    }
    bool start_ok = true, due_ok = true;
    const auto start = typed_date(m_start, start_ok);
    // Due is parsed only when start is valid. If start fails, `due_ok` stays true, but the failed
    // start alone raises the date error.
    const auto due = start_ok ? typed_date(m_due, due_ok) : std::nullopt;
    if (!start_ok || !due_ok) {
        boxes.error(this, korvi::tr("err_invalid_date_title"), korvi::tr("err_invalid_date"));
        return;
    }
    // The whole new state: an emptied date or note is stored empty.
    DebtUpdate u;
    // The person is stored as typed, while the note below is trimmed.
    u.person = m_person->text().toStdString();
    u.amount = *amount;
    // A cleared date field gives no value, which is stored as an empty string and so clears the
    // date.
    u.due_date = due.value_or("");
    u.note = m_note->text().trimmed().toStdString();
    u.interest_rate = *rate;
    u.start_date = start.value_or("");
    try {
        // The store's own refusals, such as a negative rate, arrive as a `StoreError` and keep the
        // window open.
        update_debt(m_id, u);
    } catch (const StoreError &e) {
        boxes.error(this, "Cannot update", QString::fromUtf8(e.what()));
        return;
    }
    // Closes before emitting, so receivers of `saved` find the window already closed.
    close();
    Q_EMIT saved();
}

}  // namespace korvi
