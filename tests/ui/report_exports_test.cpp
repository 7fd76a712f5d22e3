// The Excel export and the PDF report through the main window: the save
// dialog first, the boxes, the toasts, the busy state of their buttons.
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "store/ledger.h"
#include "tests/ui/cloud_over_local.h"
#include "tests/ui/ui_fixture.h"
#include "ui/windows/pdf_range_dialog.h"

using namespace korvi;
using korvi::testing::CloudOverLocal;
using korvi::testing::UiTest;

// Even with no transactions, the save dialog comes first and proposes transactions.xlsx. Only then
// does the "No data" box appear, so exactly two boxes are recorded and nothing is written at the
// chosen path.
TEST_F(UiTest, ExcelExportAsksForTheFileFirstAndWritesNothingWithoutData) {
    auto &w = window();
    QTemporaryDir dir;
    boxes_->save_answer = dir.filePath("transactions.xlsx");
    click(find<QPushButton>("excel_export_btn"));
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(boxes_->boxes[0].kind, "save_file");
    EXPECT_EQ(boxes_->boxes[0].text, "transactions.xlsx");  // the proposed name
    EXPECT_EQ(boxes_->boxes[1].title, "No data");
    EXPECT_EQ(boxes_->boxes[1].text, "No data to export yet.");
    EXPECT_FALSE(QFileInfo::exists(boxes_->save_answer));

    // Cancelled: nothing at all.
    add_transaction("2024-03-15", "Income", "Salary", 5000, std::nullopt, "Cash");
    // An empty save_answer brings the save dialog back cancelled. With data present, the save
    // dialog is then the only box recorded, and no file appears in the folder.
    boxes_->boxes.clear();
    boxes_->save_answer.clear();
    w.windows().export_excel();
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("transactions.xlsx")));
}

// By the time the click returns, the file already holds bytes. The toast names only the file, not
// its folder, and no override cursor is left set.
TEST_F(UiTest, ExcelExportWritesTheFileFromTheButtonAndCtrlE) {
    auto &w = window();
    add_transaction("2024-03-15", "Income", "Salary", 5000, std::nullopt, "Cash");
    QTemporaryDir dir;
    boxes_->save_answer = dir.filePath("ledger.xlsx");
    click(find<QPushButton>("excel_export_btn"));
    EXPECT_TRUE(QFileInfo(boxes_->save_answer).size() > 0);
    EXPECT_EQ(toasts()->current_text(), "✓ Exported: ledger.xlsx");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the busy cursor is gone

    // Ctrl+E from anywhere in the window; Ctrl+Shift+E is not it.
    boxes_->boxes.clear();
    boxes_->save_answer = dir.filePath("again.xlsx");
    // The window is activated so the key clicks reach its shortcut. pump() lets each key event be
    // handled before the boxes are checked.
    w.activateWindow();
    // Ctrl+Shift+E must record no box at all, so only the exact Ctrl+E combination starts the
    // export.
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    pump();
    EXPECT_TRUE(boxes_->boxes.empty());
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    pump();
    ASSERT_FALSE(boxes_->boxes.empty());
    EXPECT_EQ(boxes_->boxes[0].kind, "save_file");
    EXPECT_TRUE(QFileInfo::exists(boxes_->save_answer));

    // A place that cannot be written: the failure box, no toast.
    boxes_->boxes.clear();
    toasts()->hide_toast();
    // The nested folders under the temporary dir do not exist, so writing fails. The boxes are the
    // save dialog, then "Export failed" with the reason after a newline. The toast hidden just
    // before stays empty.
    boxes_->save_answer = dir.filePath("no/such/folder/x.xlsx");
    w.windows().export_excel();
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(boxes_->boxes[1].title, "Export failed");
    EXPECT_TRUE(boxes_->boxes[1].text.startsWith("Could not save file:\n")) << boxes_->boxes[1].text.toStdString();
    EXPECT_EQ(toasts()->current_text(), "");
}

// The wait lets the refresh that the window starts in cloud mode finish. While that refresh runs
// the runner is busy, and the export would be refused just like the second call below.
TEST_F(UiTest, ExcelExportInCloudModeRunsOnTheRunnerWithItsButtonBusy) {
    add_transaction("2024-03-15", "Income", "Salary", 5000, std::nullopt, "Cash");
    CloudOverLocal cloud;
    auto &w = window();
    ASSERT_TRUE(wait_until([&] { return !w.runner().cloud_task_busy(); }));  // the first refresh
    QTemporaryDir dir;
    boxes_->save_answer = dir.filePath("cloud.xlsx");
    auto *button = find<QPushButton>("excel_export_btn");
    // Straight after the call, with no pumping, the runner is busy and the Excel button is
    // disabled and relabelled. It returns to "Export Excel" once the success toast shows.
    w.windows().export_excel();
    EXPECT_TRUE(w.runner().cloud_task_busy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "Exporting Excel…");
    // A second export while the first still runs gets the runner's busy box: title "Cloud sync
    // failed", text "Working…".
    w.windows().export_excel();  // a second one while busy is refused
    EXPECT_EQ(boxes_->boxes.back().title, "Cloud sync failed");
    EXPECT_EQ(boxes_->boxes.back().text, "Working…");
    ASSERT_TRUE(wait_until([&] { return toasts()->current_text() == "✓ Exported: cloud.xlsx"; }));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Export Excel");
    EXPECT_TRUE(QFileInfo::exists(boxes_->save_answer));
}

namespace {

// Opens the PDF report dialog through the window's windows() and returns it by object name, or
// null when no such child exists.
PdfRangeDialog *open_range_dialog(KorviWallet &w) {
    w.windows().export_pdf_report();
    return w.findChild<PdfRangeDialog *>("pdf_range_dialog");
}

// Reads the PDF's text through the external pdftotext program, keeping the layout and writing to
// stdout ("-"). It waits up to 60 seconds and returns whatever the program printed.
QString pdf_text(const QString &path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Both menus list 24 months, newest first, and start at March 2024. Index 3 is December 2023, and
// index 23 is April 2022, which is 23 months back from March 2024.
TEST_F(UiTest, PdfRangeDialogOffersTwentyFourMonthsAndRefusesAReversedRange) {
    auto &w = window();
    click(find<QPushButton>("pdf_export_btn"));
    auto *dlg = find<PdfRangeDialog>("pdf_range_dialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "PDF report period");
    EXPECT_EQ(dlg->size(), QSize(380, 320));
    auto *from = dlg->findChild<QComboBox *>("pdf_from_menu");
    auto *to = dlg->findChild<QComboBox *>("pdf_to_menu");
    ASSERT_EQ(from->count(), 24);
    EXPECT_EQ(from->currentText(), "March 2024");
    EXPECT_EQ(to->currentText(), "March 2024");
    EXPECT_EQ(from->itemText(3), "December 2023");
    EXPECT_EQ(from->itemText(23), "April 2022");

    // Asking for the dialog again only gives the already-open notice; no second dialog is made.
    open_range_dialog(w);
    EXPECT_EQ(boxes_->boxes.back().text, "PDF Report is already open.\nIt has been brought to the front.");

    // March to January is a reversed range, so Generate fills the error label and the same dialog
    // stays open.
    from->setCurrentText("March 2024");
    to->setCurrentText("January 2024");
    click(dlg->findChild<QPushButton *>("pdf_generate_btn"));
    EXPECT_EQ(dlg->findChild<QLabel *>("pdf_range_error")->text(), "From month must be on or before To month.");
    EXPECT_EQ(find<PdfRangeDialog>("pdf_range_dialog"), dlg);  // it stays

    // The same month twice: that month's name; cancelled at the save dialog.
    to->setCurrentText("March 2024");
    // With From and To both March 2024, the proposed name carries the single month 2024-03. The
    // empty save_answer cancels, the dialog is already gone, and no busy task is left running.
    boxes_->save_answer.clear();
    click(dlg->findChild<QPushButton *>("pdf_generate_btn"));
    EXPECT_EQ(find<PdfRangeDialog>("pdf_range_dialog"), nullptr);
    EXPECT_EQ(boxes_->boxes.back().kind, "save_file");
    EXPECT_EQ(boxes_->boxes.back().text, "korvi_report_2024-03.pdf");
    EXPECT_FALSE(w.runner().cloud_task_busy());

    // Cancel closes the dialog without recording any box, as the unchanged count confirms.
    dlg = open_range_dialog(w);
    const auto shown = boxes_->boxes.size();
    click(dlg->findChild<QPushButton *>("pdf_cancel_btn"));
    EXPECT_EQ(find<PdfRangeDialog>("pdf_range_dialog"), nullptr);
    EXPECT_EQ(boxes_->boxes.size(), shown);
}

// Sets KORVI_RESOURCE_DIR to the build-time KORVI_FONT_DIR for this test and clears it at the end.
TEST_F(UiTest, PdfReportIsWrittenOnAWorkerWithItsButtonBusy) {
    qputenv("KORVI_RESOURCE_DIR", KORVI_FONT_DIR);
    // Over January to March, expenses are 75,000 Food in Cash and 25,000 Rent in KPay, 100,000 in
    // all, so Food is 75% and Rent 25%. The April income of 1,000 lies outside the period, hence
    // "No income data", yet it counts in the balance: 1,000 − 100,000 = −99,000, and Cash 1,000 −
    // 75,000 = −74,000.
    add_transaction("2024-01-31", "Expense", "Food", 75000, std::nullopt, "Cash");
    add_transaction("2024-03-01", "Expense", "Rent", 25000, std::nullopt, "KPay");
    add_transaction("2024-04-01", "Income", "Salary", 1000, std::nullopt, "Cash");
    auto &w = window();
    QTemporaryDir dir;
    boxes_->save_answer = dir.filePath("report.pdf");
    auto *dlg = open_range_dialog(w);
    dlg->findChild<QComboBox *>("pdf_from_menu")->setCurrentText("January 2024");
    // No event pumped before the checks below: a quick worker would be done.
    QTest::mouseClick(dlg->findChild<QPushButton *>("pdf_generate_btn"), Qt::LeftButton);
    // From January with To left at March gives a name stamped with both months,
    // korvi_report_2024-01_to_2024-03.pdf.
    EXPECT_EQ(boxes_->boxes.back().text, "korvi_report_2024-01_to_2024-03.pdf");
    auto *button = find<QPushButton>("pdf_export_btn");
    // While the worker writes, the runner holds the busy state and the PDF button is disabled and
    // reads "Generating PDF…". Once the toast appears, the caption is back.
    EXPECT_TRUE(w.runner().cloud_task_busy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "Generating PDF…");
    ASSERT_TRUE(wait_until([&] { return toasts()->current_text() == "✓ PDF report saved: report.pdf"; }));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "PDF report");
    const QString text = pdf_text(boxes_->save_answer);
    for (const char *line : {"Period: January 2024 \u2013 March 2024", "Generated: 15/03/2024 10:00",
                             "Expense this period: 100,000 Ks", "Current balance: -99,000 Ks", "- Cash: -74,000 Ks",
                             "- Food: 75,000 Ks (75%)", "- Rent: 25,000 Ks (25%)", "No income data this period."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();

    // A place that cannot be written: the failure box, no toast.
    toasts()->hide_toast();
    // A missing folder makes the write fail on the worker. The failure box arrives later, so the
    // test waits for its title, and no success toast is shown.
    boxes_->save_answer = dir.filePath("no/such/folder/r.pdf");
    click(open_range_dialog(w)->findChild<QPushButton *>("pdf_generate_btn"));
    ASSERT_TRUE(wait_until([&] { return boxes_->boxes.back().title == "PDF failed"; }));
    EXPECT_EQ(toasts()->current_text(), "");
    qunsetenv("KORVI_RESOURCE_DIR");
}

// A task that spins until release is set keeps the runner busy. Generating a PDF meanwhile is
// refused with the busy box, and after release no file exists at the chosen path.
TEST_F(UiTest, PdfReportIsRefusedWhileAnotherBusyTaskRuns) {
    auto &w = window();
    std::atomic<bool> release{false};
    ASSERT_TRUE(w.runner().run_cloud_task([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::any();
    }));
    QTemporaryDir dir;
    boxes_->save_answer = dir.filePath("r.pdf");
    click(open_range_dialog(w)->findChild<QPushButton *>("pdf_generate_btn"));
    EXPECT_EQ(boxes_->boxes.back().title, "Cloud sync failed");
    EXPECT_EQ(boxes_->boxes.back().text, "Working…");
    release = true;
    ASSERT_TRUE(wait_until([&] { return !w.runner().cloud_task_busy(); }));
    EXPECT_FALSE(QFileInfo::exists(boxes_->save_answer));
}
