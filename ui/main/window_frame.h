#pragma once
// The main window's frame texts, pure for the window and its tests.

#include <QString>

namespace korvi {

QString main_window_title();  // "Korvi Wallet  v6.0.6 · Pelorin"

// "{w}x{h}+{x}+{y}" clamped to the screen, or "1100x900" for anything malformed.
QString restore_geometry_text(const QString &saved, int screen_w, int screen_h);

}  // namespace korvi
