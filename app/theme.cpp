#include "app/theme.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace korvi {

using namespace Qt::StringLiterals;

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

struct Listeners {
    std::mutex mutex;
    int next_id = 1;
    std::vector<std::pair<int, ThemeListener>> list;
};

Listeners &listeners() {
    static Listeners l;
    return l;
}

}  // namespace

const ThemeColors &theme() { return *current_theme.load(std::memory_order_acquire); }

bool theme_is_dark() { return &theme() == &DARK_THEME; }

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

void remove_theme_listener(int id) {
    auto &l = listeners();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.list, [id](const auto &entry) { return entry.first == id; });
}

QString badge_color(qsizetype index) {
    const qsizetype n = qsizetype(STATS_BADGE_COLORS.size());
    const auto hex = STATS_BADGE_COLORS[std::size_t(((index % n) + n) % n)];
    return QString::fromLatin1(hex.data(), qsizetype(hex.size()));
}

}  // namespace korvi
