#include "tests/app/x_session.h"

#include <X11/Xlib.h>

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>

namespace korvi::testing {

XSession::XSession(Frames frames) {
    // -displayfd makes the server pick a free display and print its number.
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(10000)) return;
    QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(200);
        out += server_.readAllStandardOutput();
    }
    bool ok = false;
    int number = out.trimmed().toInt(&ok);
    if (!ok) return;
    display_ = ":" + QString::number(number);
    if (frames == Frames::WindowManager) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        window_manager_.setProcessEnvironment(env);
        window_manager_.start("openbox", {"--sm-disable"});
        // Managing windows starts once it owns the screen's WM selection.
        QDeadlineTimer managed(10000);
        while (!managed.hasExpired() && !has_window_manager()) QThread::msleep(50);
        if (!has_window_manager()) display_.clear();
    }
}

bool XSession::has_window_manager() const {
    Display *dpy = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!dpy) return false;
    Atom selection = XInternAtom(dpy, ("WM_S" + QByteArray::number(DefaultScreen(dpy))).constData(), False);
    bool owned = XGetSelectionOwner(dpy, selection) != None;
    XCloseDisplay(dpy);
    return owned;
}

XSession::~XSession() {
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
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList XSession::visible_windows(const QString &title_regex) const {
    return xdotool({"search", "--onlyvisible", "--name", title_regex});
}

QString XSession::wait_for_window(const QString &title_regex, int ms) const {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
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

void XSession::type(const QString &text) const { xdotool({"type", "--delay", "30", text}); }

void XSession::key(const QString &keys) const { xdotool({"key", keys}); }

bool XSession::send_close(const QString &window_id) const {
    Display *dpy = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!dpy) return false;
    bool ok = false;
    const Window win = window_id.toULong(&ok);
    if (ok) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = win;
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        ok = XSendEvent(dpy, win, False, NoEventMask, &ev) != 0;
        XFlush(dpy);
    }
    XCloseDisplay(dpy);
    return ok;
}

}  // namespace korvi::testing
