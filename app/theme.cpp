/*
 * Holds the two palettes, an atomic pointer to the current one and a mutex-guarded list of theme
 * listeners, plus the colour arithmetic behind contrast_ratio and readable_shade. apply_theme
 * swaps the pointer first and only then calls a snapshot of the listeners, so every listener that
 * reads theme() already sees the new palette. The colour helpers parse "#rrggbb" into 0..1
 * channels, measure WCAG relative luminance, and walk HSL lightness to find a readable shade.
 */
#include "app/theme.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace korvi {

using namespace Qt::StringLiterals;

// Designated initialisers have to follow the member order of ThemeColors, or the file does not
// compile.
const ThemeColors LIGHT_THEME{
    .BG_MAIN = u"#eaeff5"_s,
    .CARD_BG = u"#ffffff"_s,
    .CARD_BORDER = u"#e4eaf1"_s,
    .SURFACE_SOFT = u"#f8fafc"_s,
    .TEXT_MUTED = u"#7f8c8d"_s,
    .TEXT_DARK = u"#2c3e50"_s,
    .GOLD = u"#f5a623"_s,
    .GOLD_DARK = u"#d98b12"_s,
    .GREEN = u"#27ae60"_s,
    .RED = u"#e74c3c"_s,
    .BLUE = u"#4a90d9"_s,
    .PURPLE = u"#9b59b6"_s,
    .HOVER_SOFT = u"#e8eef5"_s,
    .DANGER_SOFT = u"#fdecea"_s,
    .PROGRESS_TRACK = u"#e8ecf0"_s,
    .TABLE_HEADER_BG = u"#eef2f7"_s,
    .TABLE_SEL_BG = u"#d6e4f5"_s,
    .ROW_TODAY = u"#fff3cd"_s,
    .TABLE_INCOME = u"#2f6fb5"_s,
    .TABLE_EXPENSE = u"#c0392b"_s,
    .GOLD_LIGHT = u"#ffc65c"_s,
    .SHADOW = u"#d6deea"_s,
    .GOLD_TEXT_SOFT = u"#fff3da"_s,
};

const ThemeColors DARK_THEME{
    .BG_MAIN = u"#161b22"_s,
    .CARD_BG = u"#21262e"_s,
    .CARD_BORDER = u"#30363d"_s,
    .SURFACE_SOFT = u"#2a313a"_s,
    .TEXT_MUTED = u"#8b949e"_s,
    .TEXT_DARK = u"#e6edf3"_s,
    .GOLD = u"#f5a623"_s,
    .GOLD_DARK = u"#d98b12"_s,
    .GREEN = u"#3fb950"_s,
    .RED = u"#f85149"_s,
    .BLUE = u"#58a6ff"_s,
    .PURPLE = u"#bc8cff"_s,
    .HOVER_SOFT = u"#30363d"_s,
    .DANGER_SOFT = u"#3d2321"_s,
    .PROGRESS_TRACK = u"#30363d"_s,
    .TABLE_HEADER_BG = u"#2a313a"_s,
    .TABLE_SEL_BG = u"#1f3a5f"_s,
    .ROW_TODAY = u"#3a2f14"_s,
    .TABLE_INCOME = u"#58a6ff"_s,
    .TABLE_EXPENSE = u"#f85149"_s,
    .GOLD_LIGHT = u"#ffc65c"_s,
    .SHADOW = u"#0d1117"_s,
    .GOLD_TEXT_SOFT = u"#fff3da"_s,
};

namespace {

// Constant-initialised, so the light palette is current before any code runs.
std::atomic<const ThemeColors *> current_theme{&LIGHT_THEME};

// Ids start at 1 and only grow, so an id that has been removed is not handed out again.
struct Listeners {
    std::mutex mutex;
    int next_id = 1;
    std::vector<std::pair<int, ThemeListener>> list;
};

// A function-local static is built on first use, so a listener added from another file's static
// initialiser still finds the list ready.
Listeners &listeners() {
    static Listeners l;
    return l;
}

}  // namespace

const ThemeColors &theme() { return *current_theme.load(std::memory_order_acquire); }

// The test compares addresses, which works only because the two palettes are the only ThemeColors
// that theme() can return.
bool theme_is_dark() { return &theme() == &DARK_THEME; }

// Runs a linear, case-sensitive scan of the 23 names and reads the colour through the
// pointer-to-member; any name that does not match exactly gives a null QString.
QString theme_color(const ThemeColors &palette, QStringView name) {
    for (const auto &field : THEME_COLOR_FIELDS) {
        if (name == QLatin1StringView(field.name.data(), qsizetype(field.name.size())))
            return palette.*field.member;
    }
    return {};
}

QString theme_color(QStringView name) { return theme_color(theme(), name); }

void apply_theme(bool dark) {
    current_theme.store(dark ? &DARK_THEME : &LIGHT_THEME, std::memory_order_release);
    std::vector<std::pair<int, ThemeListener>> snapshot;
    {
        std::lock_guard lock(listeners().mutex);
        snapshot = listeners().list;
    }
    // Called outside the lock: a listener may add or remove listeners.
    for (const auto &[id, listener] : snapshot) listener(dark);
}

int add_theme_listener(ThemeListener listener) {
    auto &l = listeners();
    std::lock_guard lock(l.mutex);
    const int id = l.next_id++;
    l.list.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id removes nothing. A listener removed while apply_theme is running is still called
// in that round, because the round works on a copy.
void remove_theme_listener(int id) {
    auto &l = listeners();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.list, [id](const auto &entry) { return entry.first == id; });
}

namespace {

struct Rgb {
    double r, g, b;  // 0..1
};

// Any input other than exactly '#' plus six hex digits becomes black (0, 0, 0). For example
// "#4a90d9" gives r = 0x4a / 255, about 0.29.
Rgb parse_hex(QStringView hex) {
    bool ok = hex.size() == 7 && hex.front() == u'#';
    const uint v = ok ? hex.mid(1).toUInt(&ok, 16) : 0;
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

QString to_hex(const Rgb &c) {
    auto byte = [](double x) { return std::clamp(int(std::lround(x * 255)), 0, 255); };
    return QStringLiteral("#%1%2%3")
        .arg(byte(c.r), 2, 16, QLatin1Char('0'))
        .arg(byte(c.g), 2, 16, QLatin1Char('0'))
        .arg(byte(c.b), 2, 16, QLatin1Char('0'));
}

// Linearises each sRGB channel and then weights it; white gives 1.0 and black gives 0.0.
double luminance(const Rgb &c) {
    auto lin = [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Gives 1 for equal colours and (1 + 0.05) / (0 + 0.05) = 21 for white against black; the order of
// the arguments does not matter.
double ratio_of(const Rgb &a, const Rgb &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Hsl {
    double h, s, l;  // hue in turns, 0..1
};

// A grey (max equal to min) keeps hue and saturation at 0. Hue is in turns, so pure red is 0 and
// pure green is 1/3.
Hsl to_hsl(const Rgb &c) {
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    Hsl out{0, 0, (mx + mn) / 2};
    const double d = mx - mn;
    if (d <= 0) return out;
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == c.r) out.h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g) out.h = (c.b - c.r) / d + 2;
    else out.h = (c.r - c.g) / d + 4;
    out.h /= 6;
    return out;
}

Rgb from_hsl(const Hsl &c) {
    if (c.s <= 0) return {c.l, c.l, c.l};
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    auto channel = [&](double t) {
        // Wraps t into [0, 1), since the red and blue channels are sampled a third of a turn away
        // from the hue.
        t -= std::floor(t);
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return {channel(c.h + 1.0 / 3), channel(c.h), channel(c.h - 1.0 / 3)};
}

}  // namespace

double contrast_ratio(QStringView a, QStringView b) { return ratio_of(parse_hex(a), parse_hex(b)); }

QString readable_shade(QStringView colour, QStringView against, double ratio) {
    const Rgb start = parse_hex(colour), bg = parse_hex(against);
    if (ratio_of(start, bg) >= ratio) return to_hex(start);
    const Hsl hsl = to_hsl(start);
    // Darker on a light background, lighter on a dark one; whichever side
    // can reach the ratio at all when the first cannot.
    const bool darker_first = luminance(bg) > 0.18;
    for (const bool darker : {darker_first, !darker_first}) {
        // Moves lightness in steps of 0.001, up to 1000 of them, and stops once lightness is
        // clamped to 0 or 1 so that the other direction is tried next.
        for (int step = 1; step <= 1000; ++step) {
            Hsl h = hsl;
            h.l = std::clamp(hsl.l + (darker ? -step : step) / 1000.0, 0.0, 1.0);
            const QString hex = to_hex(from_hsl(h));
            // Re-parses the rounded hex, because rounding to bytes can push a shade that just met
            // the ratio back below it.
            if (ratio_of(parse_hex(hex), bg) >= ratio) return hex;  // checked as written
            if (h.l == 0.0 || h.l == 1.0) break;
        }
    }
    // The original colour comes back unchanged when neither direction reaches the ratio.
    return to_hex(start);
}

QString badge_color(qsizetype index) {
    const qsizetype n = qsizetype(STATS_BADGE_COLORS.size());
    // The double modulo wraps negative indices as well: -1 gives item 6, "#9b59b6", and 9 gives
    // item 2.
    const auto hex = STATS_BADGE_COLORS[std::size_t(((index % n) + n) % n)];
    return QString::fromLatin1(hex.data(), qsizetype(hex.size()));
}

}  // namespace korvi
