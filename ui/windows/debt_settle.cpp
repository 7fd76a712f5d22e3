/*
 * Lets the user settle one debt. It shows the debt's total with interest as of the typed day,
 * recomputing it on every change to the date field. On confirm it records the settlement into the
 * chosen wallet through settle_debt. The debt is held in m_debt from construction, so the figures
 * use that record while the window is open. A successful settle closes the window and emits
 * settled.
 */
#include "ui/windows/debt_settle.h"

#include <QComboBox>
#include <QFrame>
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
#include "store/clock.h"
#include "store/dates.h"
#include "store/ledger.h"
#include "store/store_error.h"
#include "ui/main/date_field.h"
#include "ui/main/form_helpers.h"
#include "ui/windows/debt_fields.h"
#include "ui/windows/plain_buttons.h"

namespace korvi {

using ui::q;

// Builds the heading, hint, total card, wallet menu, date field and button, then wires the date to
// refresh_total and fills the total once.
DebtSettleWindow::DebtSettleWindow(const WindowContext &ctx, const DebtRecord &debt,
                                   const std::vector<std::string> &wallets, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_debt(debt) {
    const ThemeColors &c = theme();
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("debt_settle_window");
    setWindowTitle(korvi::tr("settle_debt_title"));
    resize(360, 460);
    setMinimumSize(320, 420);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 16);
    v->setSpacing(8);
    auto centred = [&](const QString &text, int size, bool bold, const char *tone, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setFont(ui_font(size, bold));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        set_tone(l, tone);
        return l;
    };
    // The person's name is data, so the heading is set to plain text below.
    QLabel *heading = centred(korvi::tr("settle_debt_title") + QStringLiteral(" · ") + q(debt.person), 14, true,
                              "dark", "settle_heading");
    heading->setTextFormat(Qt::PlainText);
    v->addWidget(heading);
    QLabel *hint = centred(korvi::tr("settle_debt_hint"), 11, false, "muted", "settle_hint");
    v->addWidget(hint);

    auto *card = new QFrame(this);
    card->setObjectName("settle_total_card");
    card->setStyleSheet(QStringLiteral("QFrame#settle_total_card { background-color: %1; border-radius: 8px; }")
                            .arg(c.SURFACE_SOFT));
    auto *cv = new QVBoxLayout(card);
    cv->setContentsMargins(12, 10, 12, 10);
    m_total = new QLabel(card);
    m_total->setObjectName("settle_total");
    m_total->setFont(ui_font(14, true));
    m_total->setAlignment(Qt::AlignCenter);
    set_tone(m_total, "dark");
    m_breakdown = new QLabel(card);
    m_breakdown->setObjectName("settle_breakdown");
    m_breakdown->setFont(ui_font(10));
    m_breakdown->setAlignment(Qt::AlignCenter);
    set_tone(m_breakdown, "muted");
    cv->addWidget(m_total);
    cv->addWidget(m_breakdown);
    v->addWidget(card);

    m_wallet = new QComboBox;
    m_wallet->setObjectName("settle_wallet_menu");
    m_wallet->setFixedWidth(200);
    m_wallet->addItems(ui::qlist(wallets));
    // The first wallet given is preselected; with no wallets the menu stays empty and
    // confirm_settle does nothing.
    if (!wallets.empty()) m_wallet->setCurrentIndex(0);
    v->addWidget(captioned_field(this, korvi::tr("form_wallet"), m_wallet), 0, Qt::AlignHCenter);
    auto *date = new DateField(nullptr, 110);
    m_date = date->entry();
    m_date->setObjectName("settle_date_entry");
    // The date defaults to today in display form.
    m_date->setText(q(format_display({today().year(), today().month(), today().day()})));
    attach_date_validation(m_date, false);
    v->addWidget(captioned_field(this, korvi::tr("form_date"), date), 0, Qt::AlignHCenter);
    v->addSpacing(6);
    auto *settle = new QPushButton(korvi::tr("btn_settle"), this);
    settle->setObjectName("settle_confirm_btn");
    settle->setFixedWidth(150);
    ui::paint_button(settle, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"));
    v->addWidget(settle, 0, Qt::AlignHCenter);
    v->addStretch(1);
    connect(settle, &QPushButton::clicked, this, guarded([this] { confirm_settle(); }));
    // Every edit of the date recomputes the figures, including partial text that is not yet a
    // date.
    connect(m_date, &QLineEdit::textChanged, this, guarded([this] { refresh_total(); }));
    no_auto_default(this);
    // Fills the labels before first show, because the signal above fires only on later changes.
    refresh_total();
}

// Example: a principal of 200000 with 4000 of interest up to the typed day shows a total of
// 204000, with a breakdown of principal 200000 + interest 4000 because the rate is nonzero; a zero
// rate clears the breakdown.
void DebtSettleWindow::refresh_total() {
    const auto as_of = to_iso_date(m_date->text().trimmed().toStdString());  // none: today
    const DebtInterest di = debt_interest_until(m_debt.amount, m_debt.interest_rate, m_debt.start_date, as_of);
    const QString cur = q(m_debt.currency.empty() ? "Ks" : m_debt.currency);
    m_total->setText(korvi::tr("debt_total") + ": " + ui::whole(m_debt.amount + di.interest) + " " + cur);
    m_breakdown->setText(m_debt.interest_rate != 0 ? korvi::tr("debt_principal") + " " + ui::whole(m_debt.amount) +
                                                         " + " + korvi::tr("debt_interest") + " " +
                                                         ui::whole(di.interest)
                                                   : QString());
}

void DebtSettleWindow::confirm_settle() {
    const auto iso = to_iso_date(m_date->text().trimmed().toStdString());
    if (!iso) {
        m_ctx.dialogs().error(this, korvi::tr("err_invalid_date_title"), korvi::tr("err_invalid_date"));
        return;
    }
    const QString wallet = m_wallet->currentText();
    // An empty selection means no wallet was offered; the window stays open without a message.
    if (wallet.isEmpty()) return;
    try {
        settle_debt(m_debt.id, wallet.toStdString(), *iso);
    } catch (const StoreError &e) {
        m_ctx.dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    // WA_DeleteOnClose defers the deletion to the event loop, so the object is still alive when
    // settled is emitted after close.
    close();
    Q_EMIT settled();
}

}  // namespace korvi
