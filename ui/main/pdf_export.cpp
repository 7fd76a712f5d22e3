/*
 * Writes the PDF report for a month range. The period label, the generation time and the build
 * label are fixed first, then the user picks a save path. Reading the ledger and writing the PDF
 * are handed to the task runner as one worker job. The job returns the saved file's name, which
 * the success callback shows as a toast, and an exception reaches the error callback as a "PDF
 * failed" box. When the runner declines to start the job, its busy refusal is shown instead.
 */
#include "ui/main/pdf_export.h"

#include <QFileInfo>
#include <QWidget>

#include <any>

#include "app/constants.h"
#include "app/dialogs.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/window_context.h"
#include "reports/pdf_period.h"
#include "reports/pdf_report.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "store/rates.h"

namespace korvi {

void write_pdf_report_for(const WindowContext &ctx, const QString &first, const QString &last, QWidget *button) {
    const std::string f = first.toStdString(), l = last.toStdString();
    // The time is read before the save dialog opens, so the document carries the moment of the
    // request rather than the moment of saving.
    PdfReportText text{QString::fromStdString(format_pdf_period_label(f, l)),
                       ctx.clock()->now().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                       QString::fromLatin1(APP_BUILD_LABEL)};
    const QString path = ctx.dialogs().save_file(ctx.window(), "PDF report", QString::fromStdString(proposed_pdf_name(f, l)),
                                                 "PDF files (*.pdf)", "pdf");
    // An empty path ends the export with nothing written and no message.
    if (path.isEmpty()) return;
    const PdfFontFiles fonts{resource_path("mmrtext.ttf"), resource_path("mmrtextb.ttf")};
    // The worker gets copies of everything and touches no widget.
    auto work = [path, f, l, text, fonts] {
        const auto rows = get_all_transactions();
        const auto wallets = get_wallets();
        write_pdf_report(path, pdf_report_figures(rows, wallets, f, l, current_rates()), text, fonts);
        // Only the file name travels back, wrapped in std::any; the success callback casts it back
        // to QString, so the two types must match.
        return std::any(QFileInfo(path).fileName());
    };
    // The callbacks capture a pointer to the context, so the context must outlive the task.
    const WindowContext *c = &ctx;
    QList<QWidget *> busy_widgets;
    // With a null button no widget is marked busy.
    if (button) busy_widgets << button;
    const bool started = ctx.runner().run_cloud_task(
        work, [c](std::any name) { c->show_toast(korvi::tr("toast_pdf_saved", {{"name", std::any_cast<QString>(name)}})); },
        [c](std::exception_ptr e) { c->dialogs().error(c->window(), "PDF failed", error_message(e)); },
        korvi::tr("busy_pdf_export"), busy_widgets);
    if (!started) ctx.runner().show_busy_refusal();
}

}  // namespace korvi
