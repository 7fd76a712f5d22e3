/*
 * Builds the program's look from the current theme: a font family list, a toolkit palette and a
 * style sheet whose @NAME placeholders are filled from the theme's colour fields. install_look
 * applies all three once and registers the same function as a theme listener to re-apply them. The
 * other helpers build themed widgets: badge pills, shadowed cards and accent titles. Their
 * appearance comes from korviRole and tone properties that the style sheet matches.
 */
#include "app/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <vector>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/theme.h"

namespace korvi {

namespace {

QStringList font_families() {
    // Computed once per process, so a font installed after first use is never picked up.
    static const QStringList families = [] {
        QStringList wanted{"Segoe UI", "Noto Sans", "DejaVu Sans", "Noto Sans Myanmar", "Padauk",
                           "Myanmar Text", "Noto Color Emoji", "Segoe UI Emoji"};
        // The Myanmar typeface shipped with the program, where the system has none.
        for (const char *file : {"mmrtext.ttf", "mmrtextb.ttf"}) {
            QString path = resource_path(QString::fromLatin1(file));
            if (!QFile::exists(path)) continue;
            int id = QFontDatabase::addApplicationFont(path);
            if (id < 0) continue;
            for (const auto &fam : QFontDatabase::applicationFontFamilies(id))
                if (!wanted.contains(fam)) wanted.insert(wanted.indexOf("Myanmar Text") + 1, fam);
        }
        QStringList have = QFontDatabase::families();
        QStringList out;
        // Keeps only installed families, in wanted order. For example, a system with only DejaVu
        // Sans and Padauk gets those two.
        for (const auto &f : wanted)
            if (have.contains(f)) out << f;
        // When none is installed, falls back to the application's current default family, so the
        // list is never empty.
        if (out.isEmpty()) out << QApplication::font().family();
        return out;
    }();
    return families;
}

QPalette toolkit_palette(const ThemeColors &c, bool dark) {
    // The one-colour constructor derives the shade roles from the card colour in dark mode or the
    // page colour in light mode. The explicit roles set below override it.
    QPalette p = dark ? QPalette(QColor(c.CARD_BG)) : QPalette(QColor(c.BG_MAIN));
    p.setColor(QPalette::Window, QColor(c.BG_MAIN));
    p.setColor(QPalette::WindowText, QColor(c.TEXT_DARK));
    p.setColor(QPalette::Base, QColor(c.CARD_BG));
    p.setColor(QPalette::AlternateBase, QColor(c.TABLE_HEADER_BG));
    p.setColor(QPalette::Text, QColor(c.TEXT_DARK));
    p.setColor(QPalette::Button, QColor(c.SURFACE_SOFT));
    p.setColor(QPalette::ButtonText, QColor(c.TEXT_DARK));
    p.setColor(QPalette::ToolTipBase, QColor(c.CARD_BG));
    p.setColor(QPalette::ToolTipText, QColor(c.TEXT_DARK));
    p.setColor(QPalette::Highlight, QColor(c.GOLD));
    // Selected text is fixed white against the gold highlight in both modes.
    p.setColor(QPalette::HighlightedText, QColor("#ffffff"));
    p.setColor(QPalette::PlaceholderText, QColor(c.TEXT_MUTED));
    p.setColor(QPalette::Link, QColor(c.BLUE));
    return p;
}

}  // namespace

// Each call builds a fresh QFont. The family list acts as a fallback chain, so mixed scripts and
// emoji can find a glyph.
QFont ui_font(int point_size, bool bold) {
    QFont f;
    f.setFamilies(font_families());
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

QString scroll_handle_color(const ThemeColors &c) {
    // A control needs 3:1 against what surrounds it; the border colour alone
    // nearly vanishes on the light background.
    return readable_shade(c.CARD_BORDER, c.BG_MAIN, 3.0);
}

QString generate_style_sheet(const ThemeColors &c) {
    QString s = QStringLiteral(R"(
QMainWindow, QDialog, QWidget#korvi_window_bg { background-color: @BG_MAIN; }
QScrollArea#scrollable, QWidget#scroll_content { background: transparent; border: none; }
QLabel { color: @TEXT_DARK; background: transparent; }
QLabel[tone="muted"] { color: @TEXT_MUTED; }
QLabel[tone="dark"] { color: @TEXT_DARK; }
QLabel[tone="green"] { color: @GREEN; }
QLabel[tone="red"] { color: @RED; }
QLabel[tone="blue"] { color: @BLUE; }
QLabel[tone="gold"] { color: @GOLD; }
QLabel[tone="gold_dark"] { color: @GOLD_DARK; }
QLabel[tone="purple"] { color: @PURPLE; }
QLabel[tone="white"] { color: #ffffff; }
QLabel[tone="gold_soft"] { color: @GOLD_TEXT_SOFT; }
QFrame[korviRole="shadow"] { background-color: @SHADOW; border-radius: 18px; }
QFrame[korviRole="card"] { background-color: @CARD_BG; border: 1px solid @CARD_BORDER; border-radius: 16px; }
QFrame[korviRole="accent_bar"] { background-color: @GOLD; border-radius: 2px; }
QFrame[korviRole="strip"] { border-top-left-radius: 16px; border-top-right-radius: 16px; }
QFrame[korviRole="strip"][tone="green"] { background-color: @GREEN; }
QFrame[korviRole="strip"][tone="red"] { background-color: @RED; }
QFrame[korviRole="strip"][tone="blue"] { background-color: @BLUE; }
QFrame[korviRole="strip"][tone="gold"] { background-color: @GOLD; }
QFrame[korviRole="tile"] { background-color: @SURFACE_SOFT; border: 1px solid @CARD_BORDER; border-radius: 12px; }
QFrame#lock_card { border-radius: 20px; }
QFrame#balance_shadow { background-color: @SHADOW; border-radius: 22px; }
QFrame#balance_card { background-color: @GOLD; border-radius: 20px; }
QFrame#balance_sheen { background-color: @GOLD_LIGHT; border-bottom-left-radius: 1px; border-bottom-right-radius: 1px; }
QPushButton#balance_eye_btn { background: transparent; color: #ffffff; border: none; border-radius: 8px; }
QPushButton#balance_eye_btn:hover { background-color: @GOLD_DARK; }
QFrame#ads_banner { background-color: @CARD_BG; border: 1px solid @GOLD; border-radius: 8px; }
QPushButton { color: @TEXT_DARK; background-color: @SURFACE_SOFT; border: 1px solid @CARD_BORDER;
              border-radius: 8px; padding: 4px 10px; }
QPushButton:hover { background-color: @HOVER_SOFT; }
QPushButton:disabled { color: @TEXT_MUTED; }
QPushButton[korviRole="link"] { background: transparent; border: none; color: @BLUE; text-decoration: underline;
                                padding: 0px; }
QPushButton[korviRole="link"]:hover { background-color: @HOVER_SOFT; }
QPushButton#settings_btn { background: transparent; color: @TEXT_MUTED; border: 1px solid @TEXT_MUTED; }
QPushButton#settings_btn:hover { background-color: @HOVER_SOFT; }
QPushButton#header_sign_in_btn { background: transparent; color: @GOLD_DARK; border: 1px solid @GOLD; }
QPushButton#header_sign_in_btn:hover { background-color: @HOVER_SOFT; }
QPushButton#header_sign_in_btn:disabled { color: @TEXT_MUTED; }
QPushButton[korviRole="primary"] { background-color: @GOLD; color: #ffffff; border: none; }
QPushButton[korviRole="primary"]:hover { background-color: @GOLD_DARK; }
QPushButton[korviRole="danger"] { background: transparent; color: @RED; border: 1px solid #f3b7b1; }
QPushButton[korviRole="danger"]:hover { background-color: @DANGER_SOFT; }
QLineEdit { background-color: @CARD_BG; color: @TEXT_DARK; border: 1px solid @CARD_BORDER; border-radius: 6px;
            padding: 3px 6px; }
QLineEdit[invalid="true"] { border: 1px solid @RED; }
QProgressBar { background-color: @PROGRESS_TRACK; border: none; border-radius: 5px; }
QProgressBar[tone="green"]::chunk { background-color: @GREEN; border-radius: 5px; }
QProgressBar[tone="gold"]::chunk { background-color: @GOLD; border-radius: 5px; }
QProgressBar[tone="red"]::chunk { background-color: @RED; border-radius: 5px; }
QMenu { background-color: @CARD_BG; color: @TEXT_DARK; border: 1px solid @CARD_BORDER; padding: 4px; }
QMenu::item { padding: 6px 18px; border-radius: 4px; }
QMenu::item:selected { background-color: @GOLD; color: #ffffff; }
QMenu::item:disabled { color: @TEXT_MUTED; }
QMenu::separator { height: 1px; background: @CARD_BORDER; margin: 4px 8px; }
QTableView, QTreeView { background-color: @CARD_BG; alternate-background-color: @TABLE_HEADER_BG; color: @TEXT_DARK;
                        border: none; selection-background-color: @TABLE_SEL_BG; selection-color: @TEXT_DARK; }
QHeaderView::section { background-color: @TABLE_HEADER_BG; color: @TEXT_DARK; border: none; padding: 8px 10px; }
QHeaderView::section:hover { background-color: @HOVER_SOFT; }
QToolTip { background-color: @CARD_BG; color: @TEXT_DARK; border: 1px solid @CARD_BORDER; }
QScrollBar:vertical { background: @BG_MAIN; width: 12px; margin: 0; }
QScrollBar:horizontal { background: @BG_MAIN; height: 12px; margin: 0; }
QScrollBar::handle { background: $SCROLL_HANDLE; border-radius: 5px; margin: 2px; }
QScrollBar::handle:hover { background: $SCROLL_HANDLE_HOVER; }
QScrollBar::handle:vertical { min-height: 30px; }
QScrollBar::handle:horizontal { min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea#about_scroll, QWidget#about_content { background: transparent; border: none; }
QFrame#about_notes_card { background-color: @CARD_BG; border: 1px solid @CARD_BORDER; border-radius: 12px; }
QPushButton#about_check_btn { background-color: @BLUE; color: #ffffff; border: none; padding: 0px; }
QPushButton#about_check_btn:hover { background-color: #3f6fd1; }
QPushButton#about_check_btn:disabled { background-color: @CARD_BORDER; color: @TEXT_MUTED; }
QPushButton#about_download_btn { background: transparent; color: @BLUE; border: 1px solid @CARD_BORDER; padding: 0px; }
QPushButton#about_download_btn:hover { background-color: @HOVER_SOFT; }
QPushButton#about_website_btn:hover { background-color: #e8f0fa; }
)");
    // Longest names first, so GOLD does not eat into GOLD_DARK.
    std::vector<std::pair<QString, QString>> vals;
    // Each field entry pairs a name with a pointer to member, so c.*(f.member) reads that colour
    // from c.
    for (const auto &f : THEME_COLOR_FIELDS)
        vals.emplace_back(QString::fromLatin1(f.name.data(), qsizetype(f.name.size())), c.*(f.member));
    std::sort(vals.begin(), vals.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // For example, replacing @GOLD first would turn @GOLD_DARK into the gold value followed by
    // "_DARK".
    for (const auto &[name, value] : vals) s.replace("@" + name, value);
    // The hover placeholder is replaced before $SCROLL_HANDLE, which is its prefix; in the other
    // order, "_HOVER" would be left after a colour. Hover asks for a ratio of 4.5 against the
    // background, against 3.0 for the plain handle, so hover stands out more.
    s.replace(QLatin1String("$SCROLL_HANDLE_HOVER"), readable_shade(c.CARD_BORDER, c.BG_MAIN, 4.5));
    s.replace(QLatin1String("$SCROLL_HANDLE"), scroll_handle_color(c));
    return s;
}

void install_look() {
    // A second call neither re-applies the look nor adds a second listener.
    static bool installed = false;
    if (installed) return;  // the theme listener keeps it current
    installed = true;
    auto apply = [](bool dark) {
        // Without a QApplication, apply does nothing, and that includes later calls from the
        // listener.
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (!app) return;
        // A new Fusion style is created on each apply. setStyle deletes the style it replaces.
        if (auto *fusion = QStyleFactory::create("Fusion")) app->setStyle(fusion);  // app owns it
        app->setFont(ui_font(10));
        app->setPalette(toolkit_palette(theme(), dark));
        // theme() is read afresh here, so `dark` only decides the palette's base colour.
        app->setStyleSheet(generate_style_sheet(theme()));
    };
    // Applied once with the current mode before the listener is registered, so the look exists
    // before any theme change.
    apply(theme_is_dark());
    add_theme_listener(apply);
}

void style_badge_pill(QLabel *pill, const QString &color, int point_size, int min_width, int height) {
    if (!pill) return;
    pill->setFont(ui_font(point_size, true));
    pill->setAlignment(Qt::AlignCenter);
    pill->setStyleSheet(
        QStringLiteral("background-color: %1; color: #ffffff; border-radius: 10px; padding: 0 8px;").arg(color));
    // The font is set first because the width is measured with it. The width is the text's advance
    // plus 20 pixels, covering the 8-pixel side padding, and never below min_width. For example,
    // text 40 pixels wide with min_width 50 gives 60.
    pill->setFixedSize(std::max(min_width, QFontMetrics(pill->font()).horizontalAdvance(pill->text()) + 20), height);
}

QLabel *make_badge_pill(QWidget *parent, const QString &text, const QString &color, int point_size, int min_width,
                        int height) {
    // The label belongs to `parent`, which deletes it; with a null parent the caller owns it.
    auto *pill = new QLabel(text, parent);
    pill->setObjectName(QStringLiteral("badge_pill"));
    style_badge_pill(pill, color, point_size, min_width, height);
    return pill;
}

void set_tone(QWidget *w, const char *tone) {
    if (!w) return;
    // An unchanged tone returns early. After a real change, unpolish and polish make the style
    // sheet re-match the new [tone] value, which setting the property alone does not do.
    if (w->property("tone").toString() == QLatin1String(tone)) return;
    w->setProperty("tone", QString::fromLatin1(tone));
    w->style()->unpolish(w);
    w->style()->polish(w);
}

ShadowCard make_shadow_card(QVBoxLayout *column, int pady, bool expand) {
    // outer has no parent until column's addWidget adopts it; make_section_card installs outer's
    // layout.
    auto *outer = new QWidget;
    QFrame *card = make_section_card(outer, pady);
    // A stretch of 1 lets an expanding card take leftover height; 0 keeps it at its size hint.
    column->addWidget(outer, expand ? 1 : 0);
    return {outer, card};
}

// Nests card inside shadow inside `section`. Side margins of 24 and pady above and below frame the
// shadow, and the shadow's 2-pixel bottom margin leaves a band of its colour under the card. A
// layout is installed on `section`, so it must not already have one.
QFrame *make_section_card(QWidget *section, int pady) {
    auto *ol = new QVBoxLayout(section);
    ol->setContentsMargins(24, pady, 24, pady);
    auto *shadow = new QFrame(section);
    shadow->setProperty("korviRole", "shadow");
    ol->addWidget(shadow);
    auto *sl = new QVBoxLayout(shadow);
    sl->setContentsMargins(0, 0, 0, 2);  // the band of shadow under the card
    auto *card = new QFrame(shadow);
    card->setProperty("korviRole", "card");
    sl->addWidget(card);
    return card;
}

QWidget *make_accent_title(QWidget *parent, const QString &text, int size, int pady_top, int pady_bottom) {
    auto *row = new QWidget(parent);
    row->setObjectName("accent_title");
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, pady_top, 0, pady_bottom);
    l->setSpacing(8);
    auto *bar = new QFrame(row);
    bar->setProperty("korviRole", "accent_bar");
    bar->setObjectName("accent_bar");
    // The bar is 4 pixels wide and as tall as accent_bar_height gives for the title's font size.
    bar->setFixedSize(4, accent_bar_height(size));
    l->addWidget(bar, 0, Qt::AlignVCenter);
    auto *label = new QLabel(text, row);
    // Plain text, so titles holding user data are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName("accent_text");
    label->setFont(ui_font(size, true));
    l->addWidget(label, 1, Qt::AlignVCenter | Qt::AlignLeft);
    // The row is added to the parent's layout only when one exists; otherwise the caller places
    // the row.
    if (parent && parent->layout()) parent->layout()->addWidget(row);
    return row;
}

}  // namespace korvi
