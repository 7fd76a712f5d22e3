#pragma once
// Errors raised by interface callbacks never end the program.

#include <QApplication>
#include <exception>
#include <functional>
#include <stdexcept>

namespace korvi {

// Raised by callbacks that find their widget destroyed meanwhile (a rebuild,
// a closed dialog). Reported silently.
class DestroyedWidgetError : public std::runtime_error {
public:
    DestroyedWidgetError() : std::runtime_error("bad window path name") {}
};

// The report of one callback error: silent when its text contains "bad window
// path name", otherwise written to standard error; never rethrows.
void report_callback_exception(std::exception_ptr error);

// Runs `fn`, reporting whatever it throws.
void run_guarded(const std::function<void()> &fn);

// Wraps a callback without arguments (slot, timer, key binding) in the guard.
template <typename F>
auto guarded(F fn) {
    return [fn = std::move(fn)]() mutable { run_guarded([&] { fn(); }); };
}

// The last line: every event the application dispatches runs inside the guard.
class KorviApplication : public QApplication {
public:
    KorviApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace korvi
