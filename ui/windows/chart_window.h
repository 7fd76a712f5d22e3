#pragma once
// The three chart windows over all transactions (expense by category, wallet
// cashflow, monthly trend), their shared frame, and the one path that fetches
// their rows and opens them, in local and cloud mode alike.

#include <QDialog>
#include <QPointer>

#include <any>
#include <functional>

#include "app/dialogs.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "store/metrics.h"
#include "store/records.h"

class QChart;
class QChartView;
class QFrame;

namespace korvi {

// The frame: window title and heading `title`, the muted subtitle, and a body
// card that the figure fills with an 8-pixel margin. Deleted on close, which
// releases the figure with it.
class ChartWindow : public QDialog {
    Q_OBJECT
public:
    ChartWindow(const QString &title, const QString &subtitle, QSize size, QWidget *parent);
    QChart *chart() const;  // the figure shown

protected:
    void set_figure(QChart *chart);

private:
    QFrame *m_body;
    QPointer<QChartView> m_figure;
};

// Pie of expense by category, one wedge per row in row order.
class CategoryChartWindow : public ChartWindow {
public:
    static constexpr const char *NAME = "Expense by category";
    static constexpr const char *EMPTY = "No expense data to chart yet.";
    CategoryChartWindow(const NamedAmounts &rows, QWidget *parent);
};

// Paired income and expense bars per wallet.
class WalletChartWindow : public ChartWindow {
public:
    static constexpr const char *NAME = "Wallet cashflow";
    static constexpr const char *EMPTY = "No wallet data to chart yet.";
    WalletChartWindow(const std::vector<WalletTotal> &rows, QWidget *parent);
};

// Paired income and expense bars per month.
class MonthlyChartWindow : public ChartWindow {
public:
    static constexpr const char *NAME = "Monthly trend";
    static constexpr const char *EMPTY = "No data to chart yet.";
    MonthlyChartWindow(const std::vector<MonthlyTotal> &rows, QWidget *parent);
};

// Gets the rows (local: now; cloud: on the runner with the busy state, the
// refusal notice when it is held) and hands them to `paint`, or shows the
// "No data" box with `empty_message` when there are none. A cloud failure
// shows the error box and paints nothing.
template <class Rows>
void fetch_then_paint_chart(const WindowContext &ctx, std::function<Rows()> fetch,
                            std::function<void(const Rows &)> paint, const QString &empty_message) {
    const WindowContext *c = &ctx;
    auto show = [c, paint, empty_message](const Rows &rows) {
        if (rows.empty()) c->dialogs().info(c->window(), "No data", empty_message);
        else paint(rows);
    };
    if (!is_cloud_mode()) {
        show(fetch());
        return;
    }
    const bool started = ctx.runner().run_cloud_task(
        [fetch] { return std::any(fetch()); }, [show](std::any rows) { show(std::any_cast<Rows>(rows)); },
        [c](std::exception_ptr e) {
            c->dialogs().error(c->window(), korvi::tr("migrate_failed_title"),
                               korvi::tr("err_cloud_task", {{"err", error_message(e)}}));
        },
        korvi::tr("busy_working"));
    if (!started) ctx.runner().show_busy_refusal();
}

// The chart window W held in `open`: the already-open notice when there is
// one (also when one was opened while the rows were on their way), else a
// new window over the fetched rows, brought to the front 50 ms later.
template <class W, class Rows>
void show_chart_window(const WindowContext &ctx, QPointer<W> &open, std::function<Rows()> fetch, QWidget *parent) {
    if (open) {
        ctx.alert_already_open(open, W::NAME);
        return;
    }
    const WindowContext *c = &ctx;
    QPointer<W> *slot = &open;
    QPointer<QWidget> owner = parent;
    fetch_then_paint_chart<Rows>(
        ctx, std::move(fetch),
        [c, slot, owner](const Rows &rows) {
            if (!owner) return;
            if (*slot) {
                c->alert_already_open(*slot, W::NAME);
                return;
            }
            W *win = new W(rows, owner);
            *slot = win;
            win->show();
            c->schedule_bring_front(win);
        },
        W::EMPTY);
}

}  // namespace korvi
