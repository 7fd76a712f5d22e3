/*
 * Builds the main window's title and checks a saved geometry text, clamping it to the screen size.
 */
#include "ui/main/window_frame.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "app/constants.h"

namespace korvi {

QString main_window_title() {
    return QStringLiteral("Korvi Wallet  v%1 \u00b7 %2").arg(APP_VERSION, APP_CODENAME);
}

QString restore_geometry_text(const QString &saved, int sw, int sh) {
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    const QString fallback = QStringLiteral("1100x900");
    QStringList parts = saved.split('+');
    if (parts.size() != 3) return fallback;
    QStringList size = parts[0].split('x');
    if (size.size() != 2) return fallback;
    for (const auto &p : {size[0], size[1], parts[1], parts[2]})
        if (!whole.match(p).hasMatch()) return fallback;
    // A negative width or height falls back, while negative positions pass and are clamped to 0
    // below.
    if (size[0].startsWith('-') || size[1].startsWith('-')) return fallback;
    bool ok = true;
    long long w = size[0].toLongLong(&ok), h = size[1].toLongLong(&ok), x = parts[1].toLongLong(&ok),
              y = parts[2].toLongLong(&ok);
    if (!ok) return fallback;
    // The minimums of 760 by 560 apply last, so they win even on a smaller screen.
    w = std::max<long long>(760, std::min<long long>(w, sw));
    h = std::max<long long>(560, std::min<long long>(h, sh));
    // Keeps the top-left corner 200 px inside the right and bottom edges. On a 1920x1080 screen,
    // "3000x500+1800+-20" becomes 1920x560+1720+0.
    x = std::max<long long>(0, std::min<long long>(x, sw - 200));
    y = std::max<long long>(0, std::min<long long>(y, sh - 200));
    return QStringLiteral("%1x%2+%3+%4").arg(w).arg(h).arg(x).arg(y);
}

}  // namespace korvi
