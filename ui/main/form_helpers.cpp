#include "ui/main/form_helpers.h"

#include <QPushButton>

#include "app/strings.h"
#include "app/theme.h"
#include "store/money.h"
#include "store/schema.h"

namespace korvi::ui {

std::vector<std::string> category_defaults(const std::string &type) {
    return type == "Income" ? defaults_of(CATEGORIES_INCOME) : defaults_of(CATEGORIES_EXPENSE);
}

QString whole(double v) { return q(format_amount(v)); }

QLabel *caption(QWidget *parent, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setFont(ui_font(10));
    set_tone(l, "muted");
    return l;
}

void set_menu_items(QComboBox *menu, const QStringList &items, const QString &keep, const QString &fallback) {
    if (!menu) return;
    QStringList now;
    for (int i = 0; i < menu->count(); ++i) now << menu->itemText(i);
    const QSignalBlocker block(menu);
    if (now != items) {
        menu->clear();
        menu->addItems(items);
    }
    if (items.contains(keep)) menu->setCurrentText(keep);
    else if (!fallback.isNull() && items.contains(fallback)) menu->setCurrentText(fallback);
    else menu->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

void paint_button(QWidget *b, const QString &bg, const QString &hover, const QString &fg, const QString &border,
                  int radius, int point_size) {
    const QString edge = border.isEmpty() ? QStringLiteral("none") : QStringLiteral("1px solid ") + border;
    // A disabled button keeps legible text: the nearest shade of its own
    // colour that reaches AA on it (grey on gold could hardly be read).
    const QString disabled = bg.startsWith(QLatin1Char('#')) ? readable_shade(bg, bg)
                                                              : QStringLiteral("rgba(128,128,128,200)");
    // No font in the sheet: the widget's own font decides the weight, so a
    // caller can ask for regular text (chips, calendar days).
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: %3; border-radius: %4px;"
                                    " padding: 2px 6px; }"
                                    "QPushButton:hover { background-color: %5; }"
                                    "QPushButton:disabled { color: %6; }")
                         .arg(bg, fg, edge)
                         .arg(radius)
                         .arg(hover, disabled));
    b->setFont(ui_font(point_size, true));
}

QString button_fill(const QString &palette_colour, const QString &text) {
    return readable_shade(palette_colour, text);
}

void coming_soon(QPushButton *b) {
    b->setEnabled(false);
    b->setToolTip(korvi::tr("coming_soon"));
}

}  // namespace korvi::ui
