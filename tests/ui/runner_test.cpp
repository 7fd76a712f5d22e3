// The background runner: one busy state, quiet tasks beside it, captions,
// the busy label, errors, and results for a closed window.
#include <QHBoxLayout>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/strings.h"
#include "store/ledger.h"
#include "store/store_error.h"
#include "tests/ui/ui_fixture.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// A work function that runs until the test lets it finish.
struct Gate {
    // Written by the test thread and read by the worker thread, hence atomic.
    std::atomic<bool> open{false};
    // Returns work that checks open every millisecond and then returns value as its result.
    TaskRunner::WorkFn work(int value) {
        return [this, value]() -> std::any {
            while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return value;
        };
    }
};

}  // namespace

// Every widget passed as a trigger is disabled while the busy task runs, and buttons are
// relabelled by caption. Add, Save and Move read "Saving to cloud…". Both refresh captions read
// "Refreshing from cloud…". The PDF and Excel captions get their own busy texts. Delete and the
// empty caption stay unchanged, and the plain label is only disabled.
TEST_F(UiTest, BusyTaskRelabelsItsTriggersAndRefusesASecond) {
    auto &w = window();
    struct Case { QString caption, busy; };
    const std::vector<Case> cases = {
        {"+ Add", "Saving to cloud…"},
        {"Save", "Saving to cloud…"},
        {"Move", "Saving to cloud…"},
        {"🔄 Refresh from Cloud", "Refreshing from cloud…"},
        {"🔄 ပြန်ဖတ်ရန်", "Refreshing from cloud…"},
        {"📄 Export PDF", "Generating PDF…"},
        {"📊 EXCEL", "Exporting Excel…"},
        {"Delete", "Delete"},
        {"", ""},
    };
    QList<QWidget *> triggers;
    for (const auto &c : cases) {
        auto *b = new QPushButton(c.caption, header()->cloud_area());
        triggers << b;
    }
    auto *plain = new QLabel("plain", header()->cloud_area());  // no caption to relabel
    triggers << plain;

    Gate gate;
    std::optional<int> got;
    // Arguments as used here, in order: work, success callback, error callback, busy caption,
    // triggers.
    ASSERT_TRUE(w.runner().run_cloud_task(gate.work(7), [&](std::any r) { got = std::any_cast<int>(r); }, {},
                                 std::nullopt, triggers));
    EXPECT_TRUE(w.runner().cloud_task_busy());
    // The buttons come first in triggers, in case order, so the cast holds for every index below
    // cases.size(); the label comes last.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto *b = static_cast<QPushButton *>(triggers[int(i)]);
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->text(), cases[i].busy) << cases[i].caption.toStdString();
    }
    EXPECT_FALSE(plain->isEnabled());
    ASSERT_NE(find<QLabel>("cloud_busy_label"), nullptr);
    EXPECT_FALSE(find<QLabel>("cloud_busy_label")->isHidden());
    EXPECT_EQ(find<QLabel>("cloud_busy_label")->text(), "Working…");

    // A second busy task is refused and calls nothing.
    bool second_ran = false;
    EXPECT_FALSE(w.runner().run_cloud_task([]() -> std::any { return 1; }, [&](std::any) { second_ran = true; }));
    // A quiet task runs beside it and disables nothing.
    auto *quiet_btn = new QPushButton("+ Add", header()->cloud_area());
    std::optional<int> quiet;
    // The trailing false makes the task quiet: it runs beside the busy one, its button stays
    // enabled with its caption, and the busy flag stays set.
    EXPECT_TRUE(w.runner().run_cloud_task([]() -> std::any { return 3; }, [&](std::any r) { quiet = std::any_cast<int>(r); },
                                 {}, std::nullopt, {quiet_btn}, false));
    EXPECT_TRUE(wait_until([&] { return quiet.has_value(); }));
    EXPECT_TRUE(quiet_btn->isEnabled());
    EXPECT_EQ(quiet_btn->text(), "+ Add");
    EXPECT_TRUE(w.runner().cloud_task_busy());

    // Opening the gate lets the busy task return 7 to its success callback, while the refused
    // task's callback never runs. Every trigger then gets back its caption and enabled state, and
    // the busy label is hidden.
    gate.open = true;
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 7);
    EXPECT_FALSE(second_ran);
    EXPECT_FALSE(w.runner().cloud_task_busy());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto *b = static_cast<QPushButton *>(triggers[int(i)]);
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->text(), cases[i].caption);
    }
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_TRUE(find<QLabel>("cloud_busy_label")->isHidden());
}

// The box hook records the busy flag at the moment the box appears, which shows the busy state is
// cleared first. The default box prefixes the error message with "Cloud request failed: ".
TEST_F(UiTest, FailingWorkShowsTheDefaultBoxAfterTheBusyStateIsCleared) {
    auto &w = window();
    std::optional<bool> busy_at_box;
    boxes_->on_box = [&](const auto &) { busy_at_box = w.runner().cloud_task_busy(); };
    ASSERT_TRUE(w.runner().run_cloud_task([]() -> std::any { throw StoreError("cloud add_transaction failed: 500"); },
                                 [](std::any) { FAIL() << "no success"; }, {}, QStringLiteral("Saving…")));
    ASSERT_TRUE(wait_until([&] { return !boxes_->boxes.empty(); }));
    EXPECT_EQ(boxes_->boxes[0].kind, "error");
    EXPECT_EQ(boxes_->boxes[0].title, "Cloud sync failed");
    EXPECT_EQ(boxes_->boxes[0].text, "Cloud request failed: cloud add_transaction failed: 500");
    EXPECT_EQ(busy_at_box, false);

    // A given on_error replaces the box, and may start the next busy task.
    bool restarted = false;
    // Even a thrown int reaches on_error. There, a new busy task starts, which succeeds because
    // the failed one no longer holds the busy state, and no second box appears.
    ASSERT_TRUE(w.runner().run_cloud_task([]() -> std::any { throw 42; }, {},
                                 [&](std::exception_ptr) { restarted = w.runner().run_cloud_task([]() -> std::any { return 0; }); }));
    ASSERT_TRUE(wait_until([&] { return restarted && !w.runner().cloud_task_busy(); }));
    EXPECT_EQ(boxes_->boxes.size(), 1u);
}

// The language toggle rebuilds the header and deletes the first busy label. The first task, though
// still running, no longer holds the busy state, so a second one starts, and its label is made
// anew inside cloud_auth_frame with its own caption.
TEST_F(UiTest, BusyLabelIsRecreatedAfterAHeaderRebuild) {
    auto &w = window();
    Gate g1;
    ASSERT_TRUE(w.runner().run_cloud_task(g1.work(1), {}, {}, QStringLiteral("first")));
    QPointer<QLabel> first = find<QLabel>("cloud_busy_label");
    ASSERT_FALSE(first.isNull());
    // A rebuild forgets the busy state: a new busy task may start at once.
    w.toggle_language();
    pump();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(w.runner().cloud_task_busy());
    Gate g2;
    ASSERT_TRUE(w.runner().run_cloud_task(g2.work(2), {}, {}, QStringLiteral("second")));
    ASSERT_NE(find<QLabel>("cloud_busy_label"), nullptr);
    EXPECT_EQ(find<QLabel>("cloud_busy_label")->parentWidget(), find("cloud_auth_frame"));
    EXPECT_EQ(find<QLabel>("cloud_busy_label")->text(), "second");
    EXPECT_TRUE(find<QLabel>("cloud_busy_label")->isVisibleTo(&w));
    g1.open = true;
    g2.open = true;
    ASSERT_TRUE(wait_until([&] { return w.runner().running_tasks() == 0; }));
    EXPECT_FALSE(w.runner().cloud_task_busy());
}

// The second window is destroyed while its task is blocked. After the gate opens and 20 ms pass,
// pumping events runs neither callback and shows no box.
TEST_F(UiTest, ResultForAClosedWindowIsDropped) {
    auto other = std::make_unique<KorviWallet>();
    Gate gate;
    bool called = false;
    ASSERT_TRUE(other->runner().run_cloud_task(gate.work(1), [&](std::any) { called = true; },
                                      [&](std::exception_ptr) { called = true; }));
    other.reset();
    gate.open = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pump();
    EXPECT_FALSE(called);
    EXPECT_TRUE(boxes_->boxes.empty());
}

// The mutation runs on the worker and waits for go, while the trigger and busy label show the
// saving caption. Afterwards, the refresh repaints the balance with the new 4,200 income and the
// done callback runs.
TEST_F(UiTest, MutateThenRefreshRepaintsOnceAndReportsErrors) {
    auto &w = window();
    auto *add = new QPushButton("+ Add", header()->cloud_area());
    std::atomic<bool> go{false};
    bool done = false;
    ASSERT_TRUE(w.cloud_mutate_then_refresh(
        [&] {
            while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            add_transaction("2024-03-15", "Income", "Salary", 4200, std::nullopt, "Cash");
        },
        std::nullopt, {add}, [&] { done = true; }));
    EXPECT_EQ(add->text(), "Saving to cloud…");
    EXPECT_EQ(find<QLabel>("cloud_busy_label")->text(), "Saving to cloud…");
    // Two quick presses: the second is refused.
    EXPECT_FALSE(w.cloud_mutate_then_refresh([] {}));
    go = true;
    ASSERT_TRUE(wait_until([&] { return done; }));
    EXPECT_EQ(add->text(), "+ Add");
    EXPECT_EQ(text_of("balance_label"), "4,200 Ks");

    // A failing mutation shows an error box under the given title, "Add failed", with the cloud
    // prefix before the message.
    ASSERT_TRUE(w.cloud_mutate_then_refresh([] { throw StoreError("offline"); }, std::nullopt, {}, {},
                                             QStringLiteral("Add failed")));
    ASSERT_TRUE(wait_until([&] { return !boxes_->boxes.empty(); }));
    EXPECT_EQ(boxes_->boxes[0].title, "Add failed");
    EXPECT_EQ(boxes_->boxes[0].text, "Cloud request failed: offline");
}

// In local mode the action has run before the call returns, so done is set without waiting. Adding
// the same wallet again skips the success callback and shows "Wallet already exists" under the
// given title, "Wallets".
TEST_F(UiTest, DialogActionInLocalModeRunsDirectly) {
    auto &w = window();
    std::optional<std::string> done;
    w.runner().cloud_dialog_action([]() -> std::any { return add_wallet("Savings"); },
                           [&](std::any r) { done = std::any_cast<std::string>(r); }, "Wallets");
    EXPECT_EQ(done, "Savings");
    done.reset();
    w.runner().cloud_dialog_action([]() -> std::any { return add_wallet("Savings"); },
                           [&](std::any r) { done = std::any_cast<std::string>(r); }, "Wallets");
    EXPECT_FALSE(done);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Wallets");
    EXPECT_EQ(boxes_->boxes[0].text, "Wallet already exists");
}
