/*
 * Shows one row for each CURRENCY_RATES entry, each field holding the stored kyat rate or its
 * default, and saves them together. m_fields is filled in CURRENCY_RATES order, and save_rates
 * relies on that index match to name the currency and pick the setting key.
 */
#include "ui/windows/exchange_rates.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/window_context.h"
#include "store/money.h"
#include "store/settings.h"
#include "ui/windows/side_dialog.h"

namespace korvi {

ExchangeRatesWindow::ExchangeRatesWindow(const WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    QVBoxLayout *l = start_side_dialog(this, "exchange_window", "Exchange rates", korvi::tr("rates_title"), 5);
    l->addSpacing(10);
    for (const auto &r : CURRENCY_RATES) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cur = new QLabel(QStringLiteral("1 %1 =").arg(r.code), this);
        cur->setFont(ui_font(13));
        cur->setFixedWidth(70);
        cur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(cur);
        // The default is given to get_setting and again to value_or, so the field shows the
        // default whenever the setting yields nothing.
        auto *field = new QLineEdit(QString::fromStdString(get_setting(r.setting_key, r.default_rate).value_or(r.default_rate)),
                                    this);
        field->setObjectName(QStringLiteral("rate_%1").arg(r.code));
        field->setFixedWidth(100);
        field->setAlignment(Qt::AlignCenter);
        row->addWidget(field);
        row->addSpacing(6);
        auto *unit = new QLabel(QStringLiteral("Ks"), this);
        unit->setFont(ui_font(13));
        set_tone(unit, "muted");
        row->addWidget(unit);
        row->addStretch(1);
        l->addLayout(row);
        m_fields.push_back(field);
    }
    l->addSpacing(16);
    auto *save = new QPushButton(korvi::tr("save"), this);
    save->setObjectName("rates_save_btn");
    save->setProperty("korviRole", "primary");
    save->setFixedWidth(120);
    l->addWidget(save, 0, Qt::AlignHCenter);
    l->addStretch(1);
    connect(save, &QPushButton::clicked, this, guarded([this] { save_rates(); }));
}

// Example: 0 or -5 gets the invalid-rate box naming the currency, and a value above
// MAX_LEDGER_AMOUNT gets the too-large box with the formatted maximum.
void ExchangeRatesWindow::save_rates() {
    // All three are checked before any is written.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        auto v = parse_number(m_fields[i]->text().toStdString());
        if (!v || *v <= 0) {
            m_ctx.dialogs().error(this, "Invalid", QStringLiteral("Enter a valid rate for %1.").arg(CURRENCY_RATES[i].code));
            return;
        }
        if (!within_ledger_limit(*v)) {
            m_ctx.dialogs().error(this, "Invalid",
                                  korvi::tr("err_rate_too_large",
                                            {{"cur", QString::fromLatin1(CURRENCY_RATES[i].code)},
                                             {"max", QString::fromStdString(format_amount(MAX_LEDGER_AMOUNT))}}));
            return;
        }
    }
    // Each setting stores the text as typed, not the parsed number.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        set_setting(CURRENCY_RATES[i].setting_key, m_fields[i]->text().toStdString());
    // rates_changed fires only after every key has been written and the window has closed.
    close();
    Q_EMIT rates_changed();
    m_ctx.show_toast(korvi::tr("toast_rates"));
}

}  // namespace korvi
