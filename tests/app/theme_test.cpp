/*
 * Checks the colour themes: both palettes against a table kept here, switching the current palette
 * with apply_theme and telling registered listeners, the seven-colour badge cycle, contrast ratios
 * and the shade search built on them, and the minimum accent-bar height. PALETTES repeats every
 * colour by hand in the order of THEME_COLOR_FIELDS, so a changed, added or reordered colour must
 * change in both places. Tests that switch the global palette use ThemeTest so the light palette
 * is current again afterwards.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "app/theme.h"

// Readable failure messages for Qt strings (found by argument-dependent lookup).
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace korvi {
namespace {

// One theme colour: its field name and its hex value in the light and dark palettes.
struct PaletteRow {
    const char *name;
    const char *light;
    const char *dark;
};

// Order matters: row i is compared with THEME_COLOR_FIELDS[i].
const PaletteRow PALETTES[] = {
    {"BG_MAIN", "#eaeff5", "#161b22"},
    {"CARD_BG", "#ffffff", "#21262e"},
    {"CARD_BORDER", "#e4eaf1", "#30363d"},
    {"SURFACE_SOFT", "#f8fafc", "#2a313a"},
    {"TEXT_MUTED", "#7f8c8d", "#8b949e"},
    {"TEXT_DARK", "#2c3e50", "#e6edf3"},
    {"GOLD", "#f5a623", "#f5a623"},
    {"GOLD_DARK", "#d98b12", "#d98b12"},
    {"GREEN", "#27ae60", "#3fb950"},
    {"RED", "#e74c3c", "#f85149"},
    {"BLUE", "#4a90d9", "#58a6ff"},
    {"PURPLE", "#9b59b6", "#bc8cff"},
    {"HOVER_SOFT", "#e8eef5", "#30363d"},
    {"DANGER_SOFT", "#fdecea", "#3d2321"},
    {"PROGRESS_TRACK", "#e8ecf0", "#30363d"},
    {"TABLE_HEADER_BG", "#eef2f7", "#2a313a"},
    {"TABLE_SEL_BG", "#d6e4f5", "#1f3a5f"},
    {"ROW_TODAY", "#fff3cd", "#3a2f14"},
    {"TABLE_INCOME", "#2f6fb5", "#58a6ff"},
    {"TABLE_EXPENSE", "#c0392b", "#f85149"},
    {"GOLD_LIGHT", "#ffc65c", "#ffc65c"},
    {"SHADOW", "#d6deea", "#0d1117"},
    {"GOLD_TEXT_SOFT", "#fff3da", "#fff3da"},
};

// Each test leaves the light palette current, as at load.
class ThemeTest : public ::testing::Test {
protected:
    void TearDown() override { apply_theme(false); }
};

TEST(Palettes, MatchTheColourTable) {
    // Comparing counts first makes a colour added to the theme but not to this table fail here
    // instead of going unchecked.
    ASSERT_EQ(std::size(PALETTES), THEME_COLOR_FIELDS.size());
    for (std::size_t i = 0; i < std::size(PALETTES); ++i) {
        const auto &row = PALETTES[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(THEME_COLOR_FIELDS[i].name, row.name);  // table order
        EXPECT_EQ(theme_color(LIGHT_THEME, QString::fromLatin1(row.name)), row.light);
        EXPECT_EQ(theme_color(DARK_THEME, QString::fromLatin1(row.name)), row.dark);
    }
    // An unknown name gives a null QString rather than a default colour.
    EXPECT_TRUE(theme_color(LIGHT_THEME, u"NO_SUCH_COLOUR").isNull());
}

TEST_F(ThemeTest, LightAtLoadAndSwitchingSwapsEveryColour) {
    EXPECT_FALSE(theme_is_dark());
    EXPECT_EQ(theme().BG_MAIN, "#eaeff5");

    apply_theme(true);
    EXPECT_TRUE(theme_is_dark());
    EXPECT_EQ(theme().CARD_BG, "#21262e");
    // theme_color with only a name reads the current palette, so every field must have moved to
    // its dark value, not just CARD_BG.
    for (const auto &row : PALETTES) EXPECT_EQ(theme_color(QString::fromLatin1(row.name)), row.dark) << row.name;

    apply_theme(false);
    EXPECT_FALSE(theme_is_dark());
    for (const auto &row : PALETTES) EXPECT_EQ(theme_color(QString::fromLatin1(row.name)), row.light) << row.name;
}

// Listeners run after the palette has been replaced, so reading theme() inside the callback
// already sees the new CARD_BG. A listener may remove itself during its own call, and a removed
// listener gets no later switch, which leaves seen with exactly two entries.
TEST_F(ThemeTest, ListenersSeeTheNewColours) {
    std::vector<std::pair<bool, QString>> seen;  // (dark, CARD_BG read inside the callback)
    const int id = add_theme_listener([&](bool dark) { seen.emplace_back(dark, theme().CARD_BG); });
    int once_calls = 0;
    int once_id = 0;
    // once_id is assigned before any switch happens, so the reference the callback captured holds
    // its own id by the time it runs.
    once_id = add_theme_listener([&](bool) {
        ++once_calls;
        remove_theme_listener(once_id);  // removing itself from inside the callback
    });

    apply_theme(true);
    apply_theme(false);
    remove_theme_listener(id);
    apply_theme(true);

    const std::vector<std::pair<bool, QString>> expected{{true, "#21262e"}, {false, "#ffffff"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(once_calls, 1);
}

// The index is taken modulo seven and negative indices wrap from the end: 15 mod 7 = 1 gives the
// second colour, and -1 gives the seventh.
TEST(BadgeColours, WrapAroundEverySeven) {
    const char *order[] = {"#e74c3c", "#f5a623", "#f1c40f", "#a8d94a", "#27ae60", "#4a90d9", "#9b59b6"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(badge_color(i), order[i]) << i;
    EXPECT_EQ(badge_color(7), order[0]);  // the eighth slice takes the first colour again
    EXPECT_EQ(badge_color(15), order[1]);
    EXPECT_EQ(badge_color(-1), order[6]);
}

// The ratios match (lighter luminance + 0.05) / (darker + 0.05), which is why the order of the
// pair does not matter and white against black gives 1.05 / 0.05 = 21.
TEST(Contrast, RatiosOfKnownPairs) {
    struct Case {
        const char *a, *b;
        double ratio;
    };
    const Case cases[] = {
        {"#ffffff", "#000000", 21.0}, {"#000000", "#ffffff", 21.0}, {"#ffffff", "#ffffff", 1.0},
        {"#777777", "#ffffff", 4.48}, {"#58a6ff", "#ffffff", 2.52}, {"#f5a623", "#ffffff", 2.03},
    };
    for (const auto &c : cases) EXPECT_NEAR(contrast_ratio(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.ratio, 0.01) << c.a << " " << c.b;
}

// readable_shade moves a colour darker or lighter until its contrast against the background
// reaches the ratio. A dark background such as #0e7490 gets lighter text.
TEST(Contrast, ReadableShadeMovesAsLittleAsNeeded) {
    struct Case {
        const char *colour, *against;
        double ratio;
    };
    const Case cases[] = {
        {"#58a6ff", "#ffffff", 4.5},  // light blue behind white text: darker
        {"#bc8cff", "#ffffff", 4.5},
        {"#f5a623", "#f5a623", 4.5},  // text on its own fill
        {"#0e7490", "#0e7490", 4.5},  // dark fill: lighter text
        {"#e4eaf1", "#eaeff5", 3.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.colour) + " on " + c.against);
        const QString shade = readable_shade(QString::fromLatin1(c.colour), QString::fromLatin1(c.against), c.ratio);
        EXPECT_GE(contrast_ratio(shade, QString::fromLatin1(c.against)), c.ratio);
        // The nearest such shade: a hair less contrast than asked for would
        // already have been enough to stop one step earlier.
        EXPECT_LT(contrast_ratio(shade, QString::fromLatin1(c.against)), c.ratio + 0.1);
    }
    // Called without a ratio, so the default target applies, and this colour already meets it
    // against white.
    EXPECT_EQ(readable_shade(u"#155e75", u"#ffffff"), "#155e75");  // already readable: unchanged
}

// The four points fit max(16, size + 4): 10 and 12 are raised to 16, while 13 gives 17 and 16
// gives 20.
TEST(AccentBar, AtLeastSixteenPixels) {
    EXPECT_EQ(accent_bar_height(10), 16);
    EXPECT_EQ(accent_bar_height(12), 16);
    EXPECT_EQ(accent_bar_height(13), 17);
    EXPECT_EQ(accent_bar_height(16), 20);
}

}  // namespace
}  // namespace korvi
