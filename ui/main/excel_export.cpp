/*
 * Asks for a save path, then writes every transaction to a workbook. In local mode the workbook is
 * written immediately on the calling thread under a busy cursor. In cloud mode
 * write_all_transactions runs through the task runner, and its result and error callbacks report
 * back through show_outcome and show_failure. An empty ledger shows an info box and writes no
 * file.
 */
#include "ui/main/excel_export.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <any>
#include <optional>

#include "app/dialogs.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "reports/excel_workbook.h"
#include "store/ledger.h"
#include "store/rates.h"

namespace korvi {

namespace {

// Reads every transaction and writes the workbook; no value when there was
// nothing to export (and no file was written).
std::optional<QString> write_all_transactions(const QString &path) {
    const auto rows = get_all_transactions();
    if (rows.empty()) return std::nullopt;
    write_transactions_workbook(path.toStdString(), rows, current_rates());
    // Only the file name, not the full path, goes into the toast.
    return QFileInfo(path).fileName();
}

void show_outcome(const WindowContext &ctx, const std::optional<QString> &name) {
    if (!name) ctx.dialogs().info(ctx.window(), "No data", "No data to export yet.");
    else ctx.show_toast(korvi::tr("toast_excel_saved", {{"name", *name}}));
}

void show_failure(const WindowContext &ctx, const QString &message) {
    ctx.dialogs().error(ctx.window(), "Export failed", "Could not save file:\n" + message);
}

// The hourglass over the whole program while the interface thread is busy.
class BusyCursor {
public:
    explicit BusyCursor(QWidget *window) {
        // The override cursor is pushed here and popped exactly once in the destructor, so each
        // BusyCursor leaves the cursor stack as it found it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Repainting immediately lets the window show the hourglass before the blocking write
        // starts.
        if (window) window->repaint();
    }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

}  // namespace

void export_excel(const WindowContext &ctx, QWidget *button) {
    const QString path =
        ctx.dialogs().save_file(ctx.window(), "Export Excel", "transactions.xlsx", "Excel files (*.xlsx)", "xlsx");
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    if (!is_cloud_mode()) {
        const auto rows = get_all_transactions();
        if (rows.empty()) {
            show_outcome(ctx, std::nullopt);
            return;
        }
        try {
            // The busy cursor lives only inside the try block, so it is restored before any error
            // box appears.
            BusyCursor busy(ctx.window());
            write_transactions_workbook(path.toStdString(), rows, current_rates());
        } catch (const std::exception &e) {
            show_failure(ctx, QString::fromUtf8(e.what()));
            return;
        }
        show_outcome(ctx, QFileInfo(path).fileName());
        return;
    }
    // The callbacks capture a pointer to ctx, so ctx must outlive the cloud task.
    const WindowContext *c = &ctx;
    QList<QWidget *> busy_widgets;
    if (button) busy_widgets << button;
    const bool started = ctx.runner().run_cloud_task(
        [path] { return std::any(write_all_transactions(path)); },
        [c](std::any result) { show_outcome(*c, std::any_cast<std::optional<QString>>(result)); },
        [c](std::exception_ptr e) { show_failure(*c, error_message(e)); }, korvi::tr("busy_excel_export"),
        busy_widgets);
    // When the runner refuses, nothing is written and the refusal is shown instead.
    if (!started) ctx.runner().show_busy_refusal();
}

}  // namespace korvi
