/*
 * Catches exceptions thrown by interface callbacks and by every event dispatch and writes their
 * description to standard error. Errors whose text contains the destroyed-widget phrase are
 * dropped silently.
 */
#include "app/error_guard.h"

#include <cstdio>

#include "app/crash_log.h"

namespace korvi {

void report_callback_exception(std::exception_ptr error) {
    if (!error) return;
    QString what;
    try {
        what = describe_exception(error);
    } catch (...) {
        what = QStringLiteral("unknown error");
    }
    // The match is by text, so any exception whose description contains this phrase is dropped,
    // not only DestroyedWidgetError.
    if (what.contains(QLatin1String("bad window path name"))) return;
    std::fprintf(stderr, "Exception in interface callback\n%s\n", what.toUtf8().constData());
    std::fflush(stderr);
}

void run_guarded(const std::function<void()> &fn) {
    try {
        fn();
    } catch (...) {
        report_callback_exception(std::current_exception());
    }
}

bool KorviApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_callback_exception(std::current_exception());
        // The event counts as unhandled, and the event loop goes on with the next one.
        return false;
    }
}

}  // namespace korvi
