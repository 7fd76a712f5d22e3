// The Excel export and the PDF report through the main window: the save
// dialog first, the boxes, the toasts, the busy state of their buttons.
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include "store/ledger.h"
#include "tests/ui/cloud_over_local.h"
#include "tests/ui/ui_fixture.h"

using namespace korvi;
using korvi::testing::CloudOverLocal;
using korvi::testing::UiTest;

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
    boxes_->boxes.clear();
    boxes_->save_answer.clear();
    w.export_excel();
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("transactions.xlsx")));
}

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
    w.activateWindow();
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
    boxes_->save_answer = dir.filePath("no/such/folder/x.xlsx");
    w.export_excel();
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(boxes_->boxes[1].title, "Export failed");
    EXPECT_TRUE(boxes_->boxes[1].text.startsWith("Could not save file:\n")) << boxes_->boxes[1].text.toStdString();
    EXPECT_EQ(toasts()->current_text(), "");
}

TEST_F(UiTest, ExcelExportInCloudModeRunsOnTheRunnerWithItsButtonBusy) {
    add_transaction("2024-03-15", "Income", "Salary", 5000, std::nullopt, "Cash");
    CloudOverLocal cloud;
    auto &w = window();
    ASSERT_TRUE(wait_until([&] { return !w.runner().cloud_task_busy(); }));  // the first refresh
    QTemporaryDir dir;
    boxes_->save_answer = dir.filePath("cloud.xlsx");
    auto *button = find<QPushButton>("excel_export_btn");
    w.export_excel();
    EXPECT_TRUE(w.runner().cloud_task_busy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "Exporting Excel…");
    w.export_excel();  // a second one while busy is refused
    EXPECT_EQ(boxes_->boxes.back().title, "Cloud sync failed");
    EXPECT_EQ(boxes_->boxes.back().text, "Working…");
    ASSERT_TRUE(wait_until([&] { return toasts()->current_text() == "✓ Exported: cloud.xlsx"; }));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Export Excel");
    EXPECT_TRUE(QFileInfo::exists(boxes_->save_answer));
}
