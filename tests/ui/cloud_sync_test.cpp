// The sync controls and flows against a real korvi-cloud: the decision after
// sign-in, the upload question and the upload, the banner, refreshing,
// signing out, a dead session, and the sync export file.
#include <QFile>
#include <QFileInfo>

#include "app/strings.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "store/sync_export.h"
#include "tests/ui/cloud_ui_fixture.h"
#include "ui/main/dashboard.h"
#include "ui/main/not_synced_banner.h"

namespace korvi::testing {
namespace {

// Adds the helpers these sync tests share: a ledger worth uploading, readers for the dashboard,
// the header row and the banner, and waits on the window's cloud task. The readers find widgets by
// object name, so a renamed widget fails here first.
class CloudSyncTest : public CloudUiTest {
protected:
    // A small ledger worth uploading: incomes, expenses, a transfer, a debt,
    // a budget, and a category that only an old row still uses.
    void fill_local_ledger() {
        // The upload question and the view count six transactions from this ledger: five rows from
        // add_transaction plus the transfer.
        add_transaction("2024-03-15", "Income", "Salary", 800000, std::nullopt, "KPay", "Ks");
        add_transaction("2024-03-15", "Expense", "Food", 12500, "ထမင်း", "Cash", "Ks");
        add_transaction("2024-03-02", "Expense", "Rent", 300000, std::nullopt, "Banking", "Ks");
        add_transaction("2024-02-20", "Income", "Bonus", 50, std::nullopt, "Cash", "USD");
        do_transfer("KPay", "Cash", 20000, std::nullopt, "2024-03-10");
        add_transaction("2024-02-01", "Expense", "Snacks", 900, std::nullopt, "Cash", "Ks");
        add_debt("Ko Aung", "owed_to_me", 40000, "Ks", "2024-04-01");
        set_budget("Food", 100000);
    }
    // Every figure the dashboard shows, in a stable order.
    std::string dashboard_figures() {
        // Labels with empty text are skipped, and the rest are sorted as "name=text". Two calls
        // compare equal only when every shown figure matches, whatever order findChildren returns.
        QStringList out;
        for (auto *l : find<Dashboard>("dashboard")->findChildren<QLabel *>())
            if (!l->text().isEmpty()) out << l->objectName() + "=" + l->text();
        out.sort();
        return out.join(u'\n').toStdString();
    }
    void upload_then_remove_the_account() {
        fill_local_ledger();
        // Yes answers the upload question, so sign-in goes on to a full upload before the account
        // is removed.
        boxes_->yes = true;
        sign_in();
        wait_box("Cloud sync complete");
        wait_idle();
        // Removing the user through the service's command line leaves the saved token naming an
        // account that no longer exists. The next cloud request therefore meets a dead session.
        ASSERT_EQ(svc::run_cli({"user", "remove", EMAIL, "--db", db_->url()}), 0);
    }
    void expect_one_dead_session_warning() {
        const auto warning = wait_box("Sign in (Paid)");
        wait_idle();
        // Waiting until no task runs, then pumping once more, gives any other failed request time
        // to raise its own box. The count of one below then means the warning shows once, not once
        // per failed request.
        ASSERT_TRUE(wait_until([&] { return window().runner().running_tasks() == 0; }));
        pump();
        EXPECT_EQ(count_boxes("Sign in (Paid)"), 1);
        EXPECT_EQ(warning.kind, "warning");
        EXPECT_EQ(warning.text, "Session expired or this cloud account no longer exists.\nPlease sign in again. "
                                "Switched to local-only mode.");
        // A dead session must not also appear as a sync failure.
        EXPECT_EQ(count_boxes("Cloud sync failed"), 0);
        EXPECT_FALSE(load_cloud_session());
        EXPECT_EQ(toast(), "Signed out — local-only mode");
        EXPECT_TRUE(status_row().isEmpty());
        EXPECT_EQ(find<QPushButton>("header_sign_in_btn")->text(), "☁ Sign in (Paid users)");
    }
    // A view without a row model counts as zero rows.
    std::size_t shown_rows() { return window().view().rows ? window().view().rows->live_count() : 0; }
    void wait_idle() {
        // Only the cloud task flag is polled. The pump afterwards lets queued results reach the
        // widgets before the caller reads them.
        ASSERT_TRUE(wait_until([&] { return !window().runner().cloud_task_busy(); }));
        pump();
    }
    NotSyncedBanner *banner() { return find<NotSyncedBanner>("not_synced_banner"); }
    // The header's status row as the user reads it, left to right.
    QStringList status_row() {
        QStringList out;
        // Takes direct children only and skips hidden ones, so the list holds what the user sees.
        // Widgets that are neither labels nor buttons are left out.
        for (auto *w : find<QWidget>("cloud_auth_frame")->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->isHidden()) continue;
            if (auto *l = qobject_cast<QLabel *>(w)) out << l->text();
            else if (auto *b = qobject_cast<QPushButton *>(w)) out << b->text();
        }
        return out;
    }
};

TEST_F(CloudSyncTest, UploadQuestionYesSwitchesToCloudWithTheSameFigures) {
    fill_local_ledger();
    // Refreshes before reading, so the captured figures come from the filled ledger.
    window().refresh_all();
    const std::string local_figures = dashboard_figures();
    const std::size_t local_rows = shown_rows();
    ASSERT_EQ(local_rows, 6u);
    boxes_->yes = true;
    // While the question is on screen the program is signed in but local.
    QStringList row_at_question;
    bool banner_at_question = false, sync_btn_at_question = false;
    // The hook runs when the fake dialogs record a box. For the upload question it captures the
    // header row, the banner and the sync button as they stand at that moment.
    boxes_->on_box = [&](const FakeDialogs::Box &b) {
        if (b.title != "Upload to Cloud?") return;
        row_at_question = status_row();
        banner_at_question = banner()->isVisibleTo(&window());
        sync_btn_at_question = find<QPushButton>("sync_to_cloud_btn")->isVisibleTo(&window());
    };
    sign_in();
    const auto question = wait_box("Upload to Cloud?");
    EXPECT_EQ(question.text, "This cloud account has no data yet.\n\nUpload this PC's current data (6 wallets, 9 "
                             "categories, 6 transactions, 1 debts, 1 budgets)?");
    EXPECT_EQ(row_at_question, (QStringList{"☁ Signed in (not synced)", EMAIL, "☁ Sync to Cloud", "Sign out"}));
    EXPECT_TRUE(banner_at_question);
    EXPECT_TRUE(sync_btn_at_question);

    const auto done = wait_box("Cloud sync complete");
    EXPECT_EQ(done.kind, "info");
    // The service counts what it imported; "Snacks" came back.
    EXPECT_EQ(done.text, "Uploaded successfully:\nwallets 6, categories 10, transactions 6, debts 1, budgets 1, "
                         "settings 0");
    EXPECT_TRUE(is_cloud_mode());
    EXPECT_EQ(toast(), "✓ Synced to cloud");
    wait_idle();
    EXPECT_EQ(status_row(), (QStringList{"☁ Synced", EMAIL, "🔄 Refresh from Cloud", "Sign out"}));
    EXPECT_FALSE(banner()->isVisibleTo(&window()));
    EXPECT_FALSE(find<QPushButton>("sync_to_cloud_btn")->isVisibleTo(&window()));
    // After the upload, the cloud view must match what was captured before sign-in: the same row
    // count and the same sorted label dump.
    EXPECT_EQ(shown_rows(), local_rows);
    EXPECT_EQ(dashboard_figures(), local_figures);
    EXPECT_EQ(count_boxes("Cloud sync failed"), 0);

    // Refresh from the cloud: busy caption on the button, then the toast.
    auto *refresh = find<QPushButton>("refresh_cloud_btn");
    // Read straight after the click, before waiting, so the busy caption and the disabled button
    // are seen while the task runs.
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(refresh->text(), "Refreshing from cloud…");
    EXPECT_FALSE(refresh->isEnabled());
    wait_idle();
    EXPECT_EQ(refresh->text(), "🔄 Refresh from Cloud");
    EXPECT_EQ(toast(), "✓ Refreshed from cloud");
    EXPECT_EQ(dashboard_figures(), local_figures);
}

TEST_F(CloudSyncTest, AnAccountWithDataSwitchesWithoutAsking) {
    const std::string token = server_->login(EMAIL, PASSWORD);
    // Seeds the account through /migrate with one 5,000 Ks income on KPay. This makes the account
    // non-empty, so sign-in switches to its data instead of asking to upload. Dates in this
    // document are day/month/year.
    auto doc = svc::ojson::parse(R"({"wallets": [{"name": "KPay", "sort_order": 0}], "categories": [],
        "transactions": [{"date": "15/03/2024", "type": "Income", "category": "Salary", "amount": 5000.0,
        "note": null, "wallet": "KPay", "currency": "Ks", "created_at": null}], "debts": [], "budgets": [],
        "settings": []})");
    ASSERT_EQ(server_->post(svc::api("/migrate"), doc, token).status, 200);
    sign_in();
    ASSERT_TRUE(wait_until([] { return is_cloud_mode(); }));
    wait_idle();
    EXPECT_EQ(count_boxes("Upload to Cloud?"), 0);
    EXPECT_EQ(toast(), "✓ Cloud mode — showing cloud data");
    // One row and a balance of 5,000 show that the view reads the cloud data, not the filled-in
    // local ledger.
    EXPECT_EQ(shown_rows(), 1u);
    EXPECT_EQ(text_of("balance_label"), "5,000 Ks");
    EXPECT_EQ(status_row().value(0), "☁ Synced");
}

TEST_F(CloudSyncTest, AnsweringNoStaysLocalWithTheBannerUntilDismissed) {
    fill_local_ledger();
    boxes_->yes = false;
    sign_in();
    wait_box("Upload to Cloud?");
    // Waited on rather than read at once, since the toast follows the answer to the question.
    ASSERT_TRUE(wait_until([&] { return toast() == "Signed in (local mode — not synced yet)"; }));
    EXPECT_FALSE(is_cloud_mode());
    EXPECT_TRUE(banner()->isVisibleTo(&window()));
    EXPECT_EQ(banner()->findChild<QLabel *>("not_synced_text")->text(),
              "☁ Signed in but not synced — this PC still uses local data.");
    EXPECT_TRUE(find<QPushButton>("sync_to_cloud_btn")->isVisibleTo(&window()));
    EXPECT_EQ(find<QPushButton>("sign_in_btn")->text(), "☁ Account");
    // Dismissed until the next rebuild: a theme change brings it back.
    click(banner()->findChild<QPushButton *>("banner_dismiss_btn"));
    EXPECT_FALSE(banner()->isVisibleTo(&window()));
    // A theme change rebuilds the window and brings the dismissed banner back. The second toggle
    // restores the theme for the rest of the test.
    window().toggle_dark_mode();
    pump();
    EXPECT_TRUE(banner()->isVisibleTo(&window()));
    window().toggle_dark_mode();
    pump();

    // A failed upload keeps the program local and says why.
    boxes_->yes = true;
    // With nothing answering, the sync button asks the upload question again; the count of two
    // includes the one at sign-in. The yes answer then starts an upload that fails on the network.
    stop_server();
    click(find<QPushButton>("sync_to_cloud_btn"));
    EXPECT_EQ(count_boxes("Upload to Cloud?"), 2);
    const auto failed = wait_box("Cloud sync failed");
    EXPECT_EQ(failed.text, "Network error — check your connection and try again.");
    EXPECT_FALSE(is_cloud_mode());
    // A network failure leaves the session on file and the banner up.
    EXPECT_TRUE(load_cloud_session().has_value());
    EXPECT_TRUE(banner()->isVisibleTo(&window()));

    // The service is back: the banner's button uploads.
    start_server();
    click(banner()->findChild<QPushButton *>("banner_sync_btn"));
    wait_box("Cloud sync complete");
    EXPECT_TRUE(is_cloud_mode());
    EXPECT_FALSE(banner()->isVisibleTo(&window()));
}

TEST_F(CloudSyncTest, SignOutInCloudModeShowsTheLocalDataAtOnce) {
    fill_local_ledger();
    boxes_->yes = true;
    sign_in();
    wait_box("Cloud sync complete");
    wait_idle();
    ASSERT_EQ(shown_rows(), 6u);
    // The local ledger moves on; the cloud does not see it.
    local_backend().add_transaction("2024-03-15", "Expense", "Food", 1000, std::nullopt, "Cash", "Ks");
    window().refresh_all(window().view().filter);
    wait_idle();
    ASSERT_EQ(shown_rows(), 6u);
    // Checked without any wait: right after the click, the session is gone, no cloud task runs,
    // and the view already shows the seven local rows.
    click(find<QPushButton>("header_sign_out_btn"));
    // Synchronously: no task, no wait.
    EXPECT_FALSE(load_cloud_session());
    EXPECT_FALSE(window().runner().cloud_task_busy());
    EXPECT_EQ(shown_rows(), 7u);
    EXPECT_EQ(toast(), "Signed out — local-only mode");
    EXPECT_TRUE(status_row().isEmpty());
    EXPECT_EQ(find<QPushButton>("header_sign_in_btn")->text(), "☁ Sign in (Paid users)");
    EXPECT_FALSE(banner()->isVisibleTo(&window()));
}

TEST_F(CloudSyncTest, ADeadSessionFoundByARefreshWarnsOnce) {
    upload_then_remove_the_account();
    // The refresh is the first request sent with the removed account's token.
    click(find<QPushButton>("refresh_cloud_btn"));
    expect_one_dead_session_warning();
}

TEST_F(CloudSyncTest, ADeadSessionFoundByAnyWindowsTaskWarnsOnce) {
    upload_then_remove_the_account();
    // As a side window fetches its lists: a quiet task, several requests.
    ASSERT_TRUE(window().runner().run_cloud_task(
        []() -> std::any {
            (void)get_wallets();
            (void)get_categories_for_type("Income");
            return 0;
        },
        {}, {}, std::nullopt, {}, false));
    // Both list reads in the task fail on the dead token. The helper still expects exactly one
    // warning and no sync-failure box.
    expect_one_dead_session_warning();
}

TEST_F(CloudSyncTest, ExportWritesTheLocalDocumentAsUtf8WithTwoSpaceIndent) {
    fill_local_ledger();
    // The test's own key folder serves as a writable place for the export.
    const QString dir = QFileInfo(m_keys.path()).absoluteFilePath();
    boxes_->save_answer = dir + "/sync.json";
    click(find<QPushButton>("cloud_export_btn"));
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    // The first box recorded is the save dialog, whose text is the proposed file name carrying
    // 20240315.
    EXPECT_EQ(boxes_->boxes[0].text, "korviwallet_export_20240315.json");  // the proposed name
    QFile file(boxes_->save_answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file must equal the local export document dumped with a two-space indent, byte for byte.
    EXPECT_EQ(bytes, QByteArray::fromStdString(build_cloud_sync_export().dump(2)));
    EXPECT_TRUE(bytes.contains("\n  \"categories\": ["));  // two-space indent
    EXPECT_TRUE(bytes.contains("ထမင်း"));                  // non-ASCII as itself
    // Like the upload, the toast counts 10 categories, and it names no budgets.
    EXPECT_EQ(toast(), "✓ Exported: 6 wallets, 10 categories, 6 transactions, 1 debts");

    // A place that cannot be written: the failure box, no toast.
    boxes_->save_answer = dir + "/no-such-folder/sync.json";
    // The folder does not exist, so the write fails and a box titled "Export failed" follows the
    // save dialog.
    click(find<QPushButton>("cloud_export_btn"));
    ASSERT_EQ(boxes_->boxes.back().title, "Export failed");
    EXPECT_TRUE(boxes_->boxes.back().text.startsWith("Could not export for Cloud Sync:\n"));
    // Cancelled: nothing at all.
    boxes_->save_answer.clear();
    const auto before = boxes_->boxes.size();
    click(find<QPushButton>("cloud_export_btn"));
    EXPECT_EQ(boxes_->boxes.size(), before + 1);  // only the file dialog
}

}  // namespace
}  // namespace korvi::testing
