#pragma once
// What a section of the main window or a side window needs from the program,
// handed over at construction so that each can be built and tested without
// the whole window: the boxes seam, the clock, the background runner with its
// busy state, the toasts, the palette, and the side-window conventions.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace korvi {

class Clock;
class Dialogs;
class TaskRunner;
struct ThemeColors;

// The toasts at the bottom of the main window.
class ToastSink {
public:
    virtual ~ToastSink() = default;
    // With an Undo action the toast stays at least 5 s.
    virtual void show_toast(const QString &text, std::function<void()> undo_action = {}, int ms = 2600) = 0;
    virtual void hide_toast() = 0;
};

class WindowContext {
public:
    WindowContext(QWidget *window, TaskRunner &runner, ToastSink &toasts)
        : m_window(window), m_runner(runner), m_toasts(toasts) {}

    // The main window: the parent of boxes and side windows.
    QWidget *window() const { return m_window; }
    Dialogs &dialogs() const;
    std::shared_ptr<const Clock> clock() const;
    TaskRunner &runner() const { return m_runner; }
    const ThemeColors &colors() const;
    void show_toast(const QString &text, std::function<void()> undo_action = {}, int ms = 2600) const {
        m_toasts.show_toast(text, std::move(undo_action), ms);
    }
    void hide_toast() const { m_toasts.hide_toast(); }

    // Side windows: stay above their owner, show, raise, take the focus; the
    // hand cursor on their buttons.
    void bring_window_front(QWidget *win) const;
    // bring_window_front 50 ms from now, the usual delay after building a window.
    void schedule_bring_front(QWidget *win) const;
    // The "Already open" box for `name`, then bring_window_front(win).
    void alert_already_open(QWidget *win, const QString &name) const;
    static void apply_button_cursors(QWidget *root);

private:
    QWidget *m_window;
    TaskRunner &m_runner;
    ToastSink &m_toasts;
};

}  // namespace korvi
