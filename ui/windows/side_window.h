#pragma once
// The one way side windows open: a single instance each; opening one that is
// still open shows the "Already open" box and brings it to the front.

#include <QPointer>
#include <QString>

#include "app/window_context.h"

namespace korvi {

// `make()` builds the window (deleted on close); it is shown and brought to
// the front 50 ms later. Returns the new window, or nullptr when `open` still
// held one.
template <class W, class Make>
W *open_side_window(const WindowContext &ctx, QPointer<W> &open, const QString &name, Make make) {
    if (open) {
        ctx.alert_already_open(open, name);
        return nullptr;
    }
    W *win = make();
    open = win;
    win->show();
    ctx.schedule_bring_front(win);
    return win;
}

}  // namespace korvi
