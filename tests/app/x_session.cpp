/*
 * Runs a private Xvfb display for tests that drive the real program, optionally with openbox
 * managing its windows. The constructor picks a display number, starts the server and waits until
 * it accepts connections; with a window manager it also waits for the screen's WM selection to
 * have an owner. Window searches and keyboard input go through xdotool with DISPLAY set to this
 * display, while closing a window and reading its icons use Xlib directly. On failure display_ is
 * left empty and failure_ says why, and the destructor stops the window manager before the server.
 */
#include "tests/app/x_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>

// After Qt's headers: Xlib defines macros (None, Status) that Qt's use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace korvi::testing {

XSession::XSession(Frames frames) {
    // Each test process tries display numbers of its own (spread by its pid),
    // so servers started at once by parallel tests never race for one. A
    // number in use makes the server exit at once: try the next.
    const int first = int(QCoreApplication::applicationPid() % 800);
    for (int attempt = 0; attempt < 20 && display_.isEmpty(); ++attempt) {
        const QString candidate = ":" + QString::number(100 + (first + attempt * 37) % 800);
        // Nobody reads what the servers print while the test runs, and a full
        // pipe would stall them.
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start("Xvfb", {candidate, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        // If Xvfb cannot be started at all, another display number would not help, so the search
        // ends.
        if (!server_.waitForStarted(10000)) break;
        // display_ is set before the wait because accepts_connections opens whatever display_
        // names.
        display_ = candidate;
        QDeadlineTimer ready(15000);
        // waitForFinished(50) serves as a 50 ms pause that also notices the server exiting, which
        // is what happens when the number is already taken.
        while (!ready.hasExpired() && server_.state() == QProcess::Running && !accepts_connections())
            server_.waitForFinished(50);
        // Still running a moment later: the server that answered is this one,
        // not another that holds the number.
        server_.waitForFinished(200);
        // The server died or nothing answers: it is stopped if still running and display_ is
        // cleared, so the loop moves on to the next number.
        if (server_.state() != QProcess::Running || !accepts_connections()) {
            if (server_.state() == QProcess::Running) server_.kill();
            server_.waitForFinished(2000);
            display_.clear();
        }
    }
    if (display_.isEmpty()) {
        failure_ = "no Xvfb display could be started";
        return;
    }
    if (frames == Frames::WindowManager) {
        // openbox gets the system environment with DISPLAY pointed at this server, so it attaches
        // here and not to any other display.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        window_manager_.setProcessEnvironment(env);
        window_manager_.setStandardOutputFile(QProcess::nullDevice());
        window_manager_.setStandardErrorFile(QProcess::nullDevice());
        // Managing windows starts once it owns the screen's WM selection; one
        // that exits before that is started again.
        QDeadlineTimer managed(15000);
        while (!managed.hasExpired() && !has_window_manager()) {
            // An openbox that has exited is started again. The loop polls every 50 ms until the WM
            // selection has an owner or 15 s pass.
            if (window_manager_.state() == QProcess::NotRunning) {
                window_manager_.start("openbox", {"--sm-disable"});
                window_manager_.waitForStarted(5000);
            }
            window_manager_.waitForFinished(50);
        }
        if (!has_window_manager()) {
            failure_ = "openbox did not manage " + display_;
            // Clearing display_ here too means callers see the same empty display() whichever step
            // failed.
            display_.clear();
        }
    }
}

bool XSession::accepts_connections() const {
    // Opening a connection and closing it straight away is the whole readiness test; no connection
    // is kept.
    Display *dpy = XOpenDisplay(display_.toLocal8Bit().constData());
    if (dpy) XCloseDisplay(dpy);
    return dpy != nullptr;
}

bool XSession::has_window_manager() const {
    Display *dpy = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!dpy) return false;
    // The selection is named WM_S followed by the default screen number, such as WM_S0. A window
    // manager owns it while it manages that screen.
    Atom selection = XInternAtom(dpy, ("WM_S" + QByteArray::number(DefaultScreen(dpy))).constData(), False);
    bool owned = XGetSelectionOwner(dpy, selection) != None;
    XCloseDisplay(dpy);
    return owned;
}

XSession::~XSession() {
    // The window manager is stopped first, then the server. Each gets terminate, then kill if it
    // has not exited within 5 s.
    for (QProcess *p : {&window_manager_, &server_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) p->kill();
        p->waitForFinished(2000);
    }
}

QStringList XSession::xdotool(const QStringList &args) const {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    // A hung xdotool is killed, and its empty result looks the same as finding nothing.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // xdotool prints one item per line, such as a window id from search; blank lines are dropped.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList XSession::visible_windows(const QString &title_regex) const {
    return xdotool({"search", "--onlyvisible", "--name", title_regex});
}

QStringList XSession::all_window_names() const {
    QStringList out;
    // The regex "." matches every window whose name has at least one character. Each line reads
    // id, quoted name, and "shown" when the window is mapped.
    for (const QString &id : xdotool({"search", "--name", "."})) {
        const QStringList name = xdotool({"getwindowname", id});
        const bool shown = xdotool({"search", "--onlyvisible", "--name", "."}).contains(id);
        out << id + " \"" + name.value(0) + "\"" + (shown ? " shown" : "");
    }
    return out;
}

QString XSession::wait_for_window(const QString &title_regex, int ms) const {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // Polls every 100 ms and returns the first id in xdotool's order.
        QStringList ids = visible_windows(title_regex);
        if (!ids.isEmpty()) return ids.first();
        QThread::msleep(100);
    }
    return {};
}

bool XSession::wait_until_gone(const QString &title_regex, int ms) const {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (visible_windows(title_regex).isEmpty()) return true;
        QThread::msleep(100);
    }
    return false;
}

// --delay 30 puts 30 ms between keystrokes.
void XSession::type(const QString &text) const { xdotool({"type", "--delay", "30", text}); }

void XSession::key(const QString &keys) const { xdotool({"key", keys}); }

bool XSession::send_close(const QString &window_id) const {
    Display *dpy = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!dpy) return false;
    bool ok = false;
    // The id is parsed as base 10, the form xdotool prints. A non-numeric id skips the send and
    // returns false.
    const Window win = window_id.toULong(&ok);
    if (ok) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = win;
        // A WM_PROTOCOLS client message whose first data item is the WM_DELETE_WINDOW atom is sent
        // straight to the window, with no window manager in between.
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        ok = XSendEvent(dpy, win, False, NoEventMask, &ev) != 0;
        // Pushes the event out before the connection is closed.
        XFlush(dpy);
    }
    XCloseDisplay(dpy);
    return ok;
}

int free_port() {
    QTcpServer s;
    // Port 0 lets the system pick a free loopback port. The listener closes when s goes out of
    // scope, so the port was only free at that moment.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

QList<int> XSession::icon_sides(const QString &window_id) const {
    QList<int> sides;
    Display *dpy = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!dpy) return sides;
    bool ok = false;
    const Window win = window_id.toULong(&ok);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Asks for up to 2^24 values of _NET_WM_ICON in one read and accepts only 32-bit CARDINAL
    // data.
    if (ok && XGetWindowProperty(dpy, win, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 1L << 24, False, XA_CARDINAL,
                                 &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Width, height, then width × height pixels, for each icon in turn
        // (format 32 arrives as longs).
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        // Walks the icon records one by one; after a 16×16 icon the next record starts 2 + 256 =
        // 258 values later. A zero or non-square size ends the walk, so only the square icons
        // before it are listed.
        for (unsigned long i = 0; i + 2 <= count;) {
            const unsigned long w = values[i], h = values[i + 1];
            if (w == 0 || w != h) break;
            sides << int(w);
            i += 2 + w * h;
        }
    }
    // Xlib allocated data, so it must be released with XFree, even when its format was not 32.
    if (data) XFree(data);
    XCloseDisplay(dpy);
    return sides;
}

}  // namespace korvi::testing
