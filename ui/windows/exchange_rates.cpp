// Exchange-rate window: the three foreign rates, saved all or nothing.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "store/money.h"
#include "store/settings.h"
#include "ui/windows/side_dialog.h"

namespace korvi {

void KorviWallet::show_exchange_rate_settings() {
    auto [win, l] = make_side_dialog(this, "exchange_window", "Exchange rates", korvi::tr("rates_title"), 5);
    l->addSpacing(10);
    std::vector<QLineEdit *> fields;
    for (const auto &r : CURRENCY_RATES) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cur = new QLabel(QStringLiteral("1 %1 =").arg(r.code), win);
        cur->setFont(ui_font(13));
        cur->setFixedWidth(70);
        cur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(cur);
        auto *field = new QLineEdit(QString::fromStdString(get_setting(r.setting_key, r.default_rate).value_or(r.default_rate)),
                                    win);
        field->setObjectName(QStringLiteral("rate_%1").arg(r.code));
        field->setFixedWidth(100);
        field->setAlignment(Qt::AlignCenter);
        row->addWidget(field);
        row->addSpacing(6);
        auto *unit = new QLabel(QStringLiteral("Ks"), win);
        unit->setFont(ui_font(13));
        set_tone(unit, "muted");
        row->addWidget(unit);
        row->addStretch(1);
        l->addLayout(row);
        fields.push_back(field);
    }
    l->addSpacing(16);
    auto *save = new QPushButton(korvi::tr("save"), win);
    save->setObjectName("rates_save_btn");
    save->setProperty("korviRole", "primary");
    save->setFixedWidth(120);
    l->addWidget(save, 0, Qt::AlignHCenter);
    l->addStretch(1);
    QPointer<QDialog> w = win;
    connect(save, &QPushButton::clicked, this, guarded([this, w, fields] {
                if (!w) throw DestroyedWidgetError();
                // All three are checked before any is written.
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    auto v = parse_number(fields[i]->text().toStdString());
                    if (!v || *v <= 0) {
                        dialogs().error(w, "Invalid",
                                        QStringLiteral("Enter a valid rate for %1.").arg(CURRENCY_RATES[i].code));
                        return;
                    }
                    if (!within_ledger_limit(*v)) {
                        dialogs().error(w, "Invalid",
                                        korvi::tr("err_rate_too_large",
                                                  {{"cur", QString::fromLatin1(CURRENCY_RATES[i].code)},
                                                   {"max", QString::fromStdString(format_amount(MAX_LEDGER_AMOUNT))}}));
                        return;
                    }
                }
                for (std::size_t i = 0; i < fields.size(); ++i)
                    set_setting(CURRENCY_RATES[i].setting_key, fields[i]->text().toStdString());
                w->close();
                refresh_all(_last_filter_args);
                show_toast(korvi::tr("toast_rates"));
            }));
    exchange_window = win;
    win->show();
    _schedule_bring_front(win);
}

}  // namespace korvi
