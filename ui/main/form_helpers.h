#pragma once
// Small helpers shared by the main window's sections in ui/main.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "app/error_guard.h"
#include "app/look.h"

namespace korvi::ui {

// The guard for a callback with one argument of type Arg.
template <typename Arg, typename F>
auto guarded1(F fn) {
    return [fn = std::move(fn)](Arg a) mutable { run_guarded([&] { fn(a); }); };
}

inline QString q(const std::string &s) { return QString::fromStdString(s); }

inline QStringList qlist(const std::vector<std::string> &v) {
    QStringList out;
    out.reserve(qsizetype(v.size()));
    for (const auto &s : v) out << q(s);
    return out;
}

template <typename A>
std::vector<std::string> defaults_of(const A &a) {
    return std::vector<std::string>(a.begin(), a.end());
}

// `v`, or `fallback` when the store answered an empty list.
inline std::vector<std::string> or_defaults(std::vector<std::string> v, std::vector<std::string> fallback) {
    return v.empty() ? fallback : v;
}

// The built-in categories of "Income" (else those of "Expense").
std::vector<std::string> category_defaults(const std::string &type);

// Whole units with comma grouping, no unit.
QString whole(double v);

// A small caption above a control (size 10, muted).
QLabel *caption(QWidget *parent, const QString &text);

// Replaces the menu's items only when they differ; keeps `keep` selected when
// offered, else selects `fallback` (or the first item).
void set_menu_items(QComboBox *menu, const QStringList &items, const QString &keep,
                    const QString &fallback = QString());

// Buttons whose windows are built later stay visible but refuse clicks.
void coming_soon(QPushButton *b);

// Colours a push button: background, hover, text colour and an optional border.
// Bold text of `point_size`; set another font afterwards for regular text.
void paint_button(QWidget *b, const QString &bg, const QString &hover, const QString &fg,
                  const QString &border = QString(), int radius = 8, int point_size = 12);

// The fill of a button in a palette colour behind `text`: that colour, or its
// nearest shade at which the text reaches AA contrast (4.5:1).
QString button_fill(const QString &palette_colour, const QString &text = QStringLiteral("#ffffff"));

}  // namespace korvi::ui
