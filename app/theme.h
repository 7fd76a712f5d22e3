#pragma once
// The 23 theme colours, the light and dark palettes and the current theme.
// QtCore only: the widget layer hooks in through add_theme_listener().

#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <string_view>

namespace korvi {

// One palette: every colour as "#rrggbb", in table order.
struct ThemeColors {
    QString BG_MAIN;          // main window and dialog background
    QString CARD_BG;          // cards, chart figure and plot, popup menus
    QString CARD_BORDER;      // card and entry borders, chart axes and grid
    QString SURFACE_SOFT;     // wallet tiles, manager rows, option-menu fills
    QString TEXT_MUTED;       // secondary text, captions, chart tick labels
    QString TEXT_DARK;        // primary text
    QString GOLD;             // accent: balance card, primary buttons, accent bars
    QString GOLD_DARK;        // hover of gold buttons, accent-coloured text
    QString GREEN;            // income, positive figures, budget bars below 80 %
    QString RED;              // expense, negative figures, invalid entries, over budget
    QString BLUE;             // links, text of secondary controls
    QString PURPLE;           // transfers
    QString HOVER_SOFT;       // hover of plain and transparent buttons
    QString DANGER_SOFT;      // hover of delete buttons
    QString PROGRESS_TRACK;   // track of budget progress bars
    QString TABLE_HEADER_BG;  // table heading, stripe of odd rows
    QString TABLE_SEL_BG;     // selected table row
    QString ROW_TODAY;        // rows dated today
    QString TABLE_INCOME;     // text of income rows
    QString TABLE_EXPENSE;    // text of expense rows
    QString GOLD_LIGHT;       // sheen strip on the balance card
    QString SHADOW;           // soft shadow under cards
    QString GOLD_TEXT_SOFT;   // light text on the gold balance card
};

extern const ThemeColors LIGHT_THEME;
extern const ThemeColors DARK_THEME;

// The colour names with their members, in table order, for lookups by name.
struct ThemeColorField {
    std::string_view name;
    QString ThemeColors::*member;
};
inline constexpr std::array<ThemeColorField, 23> THEME_COLOR_FIELDS{{
    ThemeColorField{"BG_MAIN", &ThemeColors::BG_MAIN},
    ThemeColorField{"CARD_BG", &ThemeColors::CARD_BG},
    ThemeColorField{"CARD_BORDER", &ThemeColors::CARD_BORDER},
    ThemeColorField{"SURFACE_SOFT", &ThemeColors::SURFACE_SOFT},
    ThemeColorField{"TEXT_MUTED", &ThemeColors::TEXT_MUTED},
    ThemeColorField{"TEXT_DARK", &ThemeColors::TEXT_DARK},
    ThemeColorField{"GOLD", &ThemeColors::GOLD},
    ThemeColorField{"GOLD_DARK", &ThemeColors::GOLD_DARK},
    ThemeColorField{"GREEN", &ThemeColors::GREEN},
    ThemeColorField{"RED", &ThemeColors::RED},
    ThemeColorField{"BLUE", &ThemeColors::BLUE},
    ThemeColorField{"PURPLE", &ThemeColors::PURPLE},
    ThemeColorField{"HOVER_SOFT", &ThemeColors::HOVER_SOFT},
    ThemeColorField{"DANGER_SOFT", &ThemeColors::DANGER_SOFT},
    ThemeColorField{"PROGRESS_TRACK", &ThemeColors::PROGRESS_TRACK},
    ThemeColorField{"TABLE_HEADER_BG", &ThemeColors::TABLE_HEADER_BG},
    ThemeColorField{"TABLE_SEL_BG", &ThemeColors::TABLE_SEL_BG},
    ThemeColorField{"ROW_TODAY", &ThemeColors::ROW_TODAY},
    ThemeColorField{"TABLE_INCOME", &ThemeColors::TABLE_INCOME},
    ThemeColorField{"TABLE_EXPENSE", &ThemeColors::TABLE_EXPENSE},
    ThemeColorField{"GOLD_LIGHT", &ThemeColors::GOLD_LIGHT},
    ThemeColorField{"SHADOW", &ThemeColors::SHADOW},
    ThemeColorField{"GOLD_TEXT_SOFT", &ThemeColors::GOLD_TEXT_SOFT},
}};

// The current colours. Light at load; only apply_theme() changes them. The
// palettes are immutable, so a reference stays valid (and keeps its colours).
const ThemeColors &theme();
bool theme_is_dark();

// A colour by name ("CARD_BG") from the current palette or from `palette`;
// a null QString for an unknown name.
QString theme_color(QStringView name);
QString theme_color(const ThemeColors &palette, QStringView name);

// Makes the dark (true) or light palette current, then calls every theme
// listener on this thread (the widget layer switches the toolkit's appearance
// mode and its style sheet there). Call on the interface thread.
void apply_theme(bool dark);

using ThemeListener = std::function<void(bool dark)>;
// Returns an id for remove_theme_listener().
int add_theme_listener(ThemeListener listener);
void remove_theme_listener(int id);

// Badge colours of statistics and charts, the same in both themes.
inline constexpr std::array<std::string_view, 7> STATS_BADGE_COLORS{
    "#e74c3c", "#f5a623", "#f1c40f", "#a8d94a", "#27ae60", "#4a90d9", "#9b59b6"};
// Item i of a list (pie slice, category badge) takes badge colour i mod 7.
QString badge_color(qsizetype index);

// WCAG 2 contrast ratio of two "#rrggbb" colours, from 1 (same) to 21
// (black on white). Text needs 4.5 (AA); large text and controls 3.
double contrast_ratio(QStringView a, QStringView b);

// The shade of `colour` (same hue and saturation, lightness moved as little as
// possible, away from `against`) that reaches `ratio` against `against`;
// `colour` itself when it already does. "#rrggbb" in and out.
QString readable_shade(QStringView colour, QStringView against, double ratio = 4.5);

// Height of the gold bar beside a section heading of the given font size.
constexpr int accent_bar_height(int size) { return size + 4 > 16 ? size + 4 : 16; }

}  // namespace korvi
