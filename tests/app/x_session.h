#pragma once
// A private X server (Xvfb) for tests that run the real program with the
// application's own window rules, and the few things a user does to it:
// find a window by title, type into the focused one, close one with the
// title-bar button (WM_DELETE_WINDOW).

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace korvi::testing {

class XSession {
public:
    enum class Frames { None, WindowManager };
    // Starts Xvfb on a free display (display() is empty on failure); with
    // WindowManager also openbox, which frames windows as a desktop does.
    explicit XSession(Frames frames = Frames::None);
    ~XSession();  // stops both
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    QString display() const { return display_; }
    // Why display() is empty: what the servers printed.
    QString failure() const { return failure_; }

    // Ids of the mapped windows whose title matches `title_regex`.
    QStringList visible_windows(const QString &title_regex) const;
    // Every window's id, name and map state (for failure messages).
    QStringList all_window_names() const;
    // Waits up to `ms` for a mapped window with that title; its id or empty.
    QString wait_for_window(const QString &title_regex, int ms = 30000) const;
    // Waits up to `ms` until no mapped window has that title.
    bool wait_until_gone(const QString &title_regex, int ms = 15000) const;
    // Types text / presses keys (xdotool names: "Return", "Escape") into the window with the focus.
    void type(const QString &text) const;
    void key(const QString &keys) const;
    // What the title-bar close button sends.
    bool send_close(const QString &window_id) const;
    // The sides of the icons the window gives the desktop (_NET_WM_ICON).
    QList<int> icon_sides(const QString &window_id) const;

private:
    bool accepts_connections() const;
    bool has_window_manager() const;
    QStringList xdotool(const QStringList &args) const;

    QProcess server_;
    QProcess window_manager_;
    QString display_;
    QString failure_;
};

// A loopback port free at the time of asking (for the program's single-instance port).
int free_port();

}  // namespace korvi::testing
