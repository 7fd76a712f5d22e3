#pragma once
// Toasts at the bottom of the main window: the message on the card's inverted
// colours, with an optional Undo button; one at a time.

#include <QFrame>
#include <QObject>
#include <QPointer>

#include <functional>

#include "app/window_context.h"

class QLabel;
class QPushButton;
class QTimer;

namespace korvi {

// The frame laid over the window.
class Toast : public QFrame {
    Q_OBJECT
public:
    Toast(QWidget *parent, const QString &text, bool with_undo);
    QString text() const;
    QPushButton *undo_button() const { return m_undo; }  // nullptr without Undo

private:
    QLabel *m_label = nullptr;
    QPushButton *m_undo = nullptr;
};

// Shows the toasts over `window`: a new one replaces the one on screen, and
// each hides itself after its time.
class ToastHost : public QObject, public ToastSink {
    Q_OBJECT
public:
    explicit ToastHost(QWidget *window);

    // With an Undo action the toast stays at least 5 s; Undo hides it first,
    // then runs the action.
    void show_toast(const QString &text, std::function<void()> undo_action = {}, int ms = 2600) override;
    void hide_toast() override;

    QString current_text() const;  // empty when none is shown
    Toast *current() const { return m_toast; }
    int current_duration_ms() const;  // how long the current one stays; 0 when none

private:
    QPointer<QWidget> m_window;
    QPointer<Toast> m_toast;
    QPointer<QTimer> m_timer;
};

}  // namespace korvi
