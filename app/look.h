#pragma once
// The applied look: fonts that cover Latin, Myanmar and emoji, the one style
// sheet generated from the 23 theme colours, and the card building blocks.

#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace korvi {

struct ThemeColors;

// "Segoe UI" where it exists, else a system sans, with Myanmar and colour
// emoji fallbacks so every label renders.
QFont ui_font(int point_size, bool bold = false);

// The scroll bars' handle: the border colour's nearest shade that a control
// can be seen in (3:1 against the window background).
QString scroll_handle_color(const ThemeColors &c);

// The whole application style sheet for one palette.
QString generate_style_sheet(const ThemeColors &c);

// Applies the current palette to the toolkit (appearance mode + style sheet)
// now and after every apply_theme(). Call once the QApplication exists; later
// calls change nothing.
void install_look();

// Sets the colour role of a label or bar ("green", "red", "muted", ...) and
// re-polishes it so the style sheet picks the new value up.
void set_tone(QWidget *w, const char *tone);

// A pill: bold white text of `point_size` on `color`, corner radius 10, at
// least `min_width` wide (the version badge, category badges).
QLabel *make_badge_pill(QWidget *parent, const QString &text, const QString &color, int point_size = 11,
                        int min_width = 0, int height = 22);
void style_badge_pill(QLabel *pill, const QString &color, int point_size = 11, int min_width = 0, int height = 22);

// A card in the main column: the outer spacer (24 px sides, `pady` above and
// below) holding the SHADOW frame, which holds the card with a 2-px band of
// shadow showing under it.
struct ShadowCard {
    QWidget *outer = nullptr;  // hide/show this one
    QFrame *card = nullptr;    // callers put their content here
};
ShadowCard make_shadow_card(QVBoxLayout *column, int pady = 8, bool expand = false);
// The same card for a section widget that is itself the outer spacer: lays
// out `section` and returns the card inside it.
QFrame *make_section_card(QWidget *section, int pady = 8);

// The heading row: a GOLD bar 4 px wide and accent_bar_height(size) high, 8 px
// of space, then the text in bold. Added to `parent`'s layout when it has one.
QWidget *make_accent_title(QWidget *parent, const QString &text, int size = 13, int pady_top = 0,
                           int pady_bottom = 8);

}  // namespace korvi
