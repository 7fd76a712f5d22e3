// The header, the actions panel and the toasts built alone, without the main
// window: what each asks of its owner and what it shows.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/task_runner.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/actions_panel.h"
#include "ui/main/header.h"
#include "ui/main/toast.h"

using namespace korvi;

namespace {

// Stands in for the main window's toast area: each show_toast only appends its text to shown, and
// the undo callback and duration are dropped, so a test can check which toasts a section asked
// for.
struct RecordingToasts : ToastSink {
    QStringList shown;
    void show_toast(const QString &text, std::function<void()>, int) override { shown << text; }
    void hide_toast() override {}
};

// A plain window with its own runner and context, as the main window hands
// them to its sections.
class SectionTest : public korvi::testing::UiTest {
protected:
    // Declaration order matters: host is built first because the runner is created with it and ctx
    // takes its address, and runner comes before ctx because ctx dereferences it.
    QWidget host;
    TaskRunner *runner = new TaskRunner(&host);
    RecordingToasts recorded;
    // The context carries this test's recorder as its toast sink, so any toast raised through ctx
    // ends up in recorded.shown.
    WindowContext ctx{&host, *runner, recorded};
};

}  // namespace

// Each settings-menu entry must emit only its own signal, and only after the event loop has run,
// never while its menu is still open.
TEST_F(SectionTest, SettingsMenuEntriesAskTheOwnerOnceTheMenuHasClosed) {
    Header header(ctx, &host);
    // Pairs the object name of a menu action with the Header signal it is expected to emit.
    struct Case { const char *action; void (Header::*signal)(); };
    const Case cases[] = {
        {"menu_theme", &Header::theme_toggle_requested},
        {"menu_density", &Header::density_toggle_requested},
        {"menu_language", &Header::language_toggle_requested},
        {"menu_exchange", &Header::exchange_rates_requested},
        {"menu_security", &Header::pin_settings_requested},
    };
    for (const auto &c : cases) {
        // Fresh spies on every pass start each count at zero, and a spy on every signal also
        // catches a wrong signal firing.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto &other : cases) spies.push_back(std::make_unique<QSignalSpy>(&header, other.signal));
        QMenu *menu = header.open_settings_menu();
        menu->findChild<QAction *>(c.action)->trigger();
        // Checked straight after trigger(), before any event has been processed, so a signal
        // emitted directly from the menu action would fail here.
        for (auto &spy : spies) EXPECT_EQ(spy->count(), 0) << c.action;  // not beneath the open menu
        pump();
        // spies[i] watches cases[i].signal because both were filled in the same order, so exactly
        // one index may count 1.
        for (std::size_t i = 0; i < spies.size(); ++i)
            EXPECT_EQ(spies[i]->count(), cases[i].signal == c.signal ? 1 : 0) << c.action << " " << cases[i].action;
        // The menu is closed and the loop pumped so that the next entry starts from a fresh menu.
        menu->close();
        pump();
    }
}

TEST_F(SectionTest, HeaderHostsTheBusyCaptionAndFollowsTheSession) {
    Header header(ctx, &host);
    auto *account = header.findChild<QPushButton *>("header_sign_in_btn");
    EXPECT_EQ(account->text(), "☁ Sign in (Paid users)");
    // A task that returns 0 at once, with empty callbacks and the caption "Working"; the assert
    // needs the runner to have accepted it.
    ASSERT_TRUE(runner->run_cloud_task([]() -> std::any { return 0; }, {}, {}, QStringLiteral("Working")));
    auto *busy = header.findChild<QLabel *>("cloud_busy_label");
    ASSERT_NE(busy, nullptr);
    // The busy caption is parented into the header's cloud area rather than placed elsewhere in
    // the window.
    EXPECT_EQ(busy->parentWidget(), header.cloud_area());
    // Waiting for the runner to drain keeps the task from outliving the test and its fixture.
    ASSERT_TRUE(wait_until([&] { return runner->running_tasks() == 0; }));

    QTemporaryDir keys;
    // Points KORVI_KEY_DIR at the temporary folder for the session save below; it is unset again
    // at the end because keys removes the folder when it goes out of scope.
    qputenv("KORVI_KEY_DIR", (keys.path() + "/keys").toUtf8());
    save_cloud_session("me@example.com", "token", false);
    // The caption changes only when refresh is called, not when the session is saved.
    header.refresh_cloud_auth_header();
    EXPECT_EQ(account->text(), "☁ Account");
    clear_cloud_session();
    header.refresh_cloud_auth_header();
    EXPECT_EQ(account->text(), "☁ Sign in (Paid users)");
    qunsetenv("KORVI_KEY_DIR");
}

// Each panel button emits only its own signal, and synchronously on the click, with no pump
// needed.
TEST_F(SectionTest, ActionsPanelButtonsAskTheOwner) {
    ActionsPanel panel(&host);
    struct Case { const char *button; void (ActionsPanel::*signal)(); };
    const Case cases[] = {
        {"backup_btn", &ActionsPanel::backup_requested},
        {"restore_btn", &ActionsPanel::restore_requested},
        {"edit_selected_btn", &ActionsPanel::edit_requested},
        {"delete_selected_btn", &ActionsPanel::delete_requested},
        {"cloud_export_btn", &ActionsPanel::cloud_export_requested},
        {"sign_in_btn", &ActionsPanel::account_requested},
    };
    for (const auto &c : cases) {
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto &other : cases) spies.push_back(std::make_unique<QSignalSpy>(&panel, other.signal));
        click(panel.findChild<QPushButton *>(c.button));
        for (std::size_t i = 0; i < spies.size(); ++i)
            EXPECT_EQ(spies[i]->count(), cases[i].signal == c.signal ? 1 : 0) << c.button << " " << cases[i].button;
    }
    // None of the six clicks raised a toast through the context's sink.
    EXPECT_TRUE(recorded.shown.isEmpty());
}

TEST_F(SectionTest, ToastHostShowsOneToastAndUndoHidesItBeforeCallingBack) {
    // A fixed 800 x 600 host gives the position checks below known numbers.
    host.resize(800, 600);
    ToastHost toaster(&host);
    EXPECT_EQ(toaster.current_text(), "");
    toaster.show_toast("first");
    // Without an undo callback the toast has no Undo button and runs for the default 2600 ms.
    EXPECT_EQ(toaster.current()->undo_button(), nullptr);
    EXPECT_EQ(toaster.current_duration_ms(), 2600);

    int undone = 0;
    QString text_at_undo = "<not called>";
    // Records the toast text at the moment the callback runs, to show that the toast is already
    // gone by then.
    toaster.show_toast("second", [&] {
        ++undone;
        text_at_undo = toaster.current_text();
    }, 1000);
    int on_screen = 0;
    // Counts visible Toast children, so a first toast left on screen would show up as 2.
    for (auto *t : host.findChildren<Toast *>()) on_screen += t->isHidden() ? 0 : 1;
    EXPECT_EQ(on_screen, 1);  // the second replaced the first
    Toast *toast = toaster.current();
    EXPECT_EQ(toast->text(), "second");
    EXPECT_EQ(toaster.current_duration_ms(), 5000);  // time to reach Undo
    // Centred at the bottom of the window, 24 px above its edge.
    EXPECT_EQ(toast->x(), (800 - toast->width()) / 2);
    EXPECT_EQ(toast->y(), 600 - toast->height() - 24);

    click(toast->undo_button());
    EXPECT_EQ(undone, 1);
    // An empty text at callback time proves the toast was hidden before the undo callback ran.
    EXPECT_EQ(text_at_undo, "");
    EXPECT_EQ(toaster.current(), nullptr);
    EXPECT_EQ(toaster.current_duration_ms(), 0);
}

// At the window's default width every caption of the header and the actions
// panel has the room its text needs, in both languages.
TEST_F(SectionTest, HeaderAndActionCaptionsAreNotClippedAt1100) {
    // Two passes, English and Burmese, each on the same main window from the fixture.
    for (const char *lang : {"en", "my"}) {
        SCOPED_TRACE(lang);
        auto &w = window();
        // Toggles only when the window is in the other language, so each pass sees the language it
        // names.
        if (w.language() != lang) w.toggle_language();
        w.resize(1100, 900);
        pump();
        for (const char *section : {"header", "actions_panel"}) {
            auto *root = find<QWidget>(section);
            ASSERT_NE(root, nullptr) << section;
            for (auto *b : root->findChildren<QPushButton *>()) {
                // Hidden or empty captions take no room and are left out.
                if (!b->isVisibleTo(root) || b->text().isEmpty()) continue;
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
            for (auto *l : root->findChildren<QLabel *>()) {
                if (!l->isVisibleTo(root) || l->text().isEmpty()) continue;
                // A wrapped label must be as tall as its text needs at its current width; a
                // single-line label must be as wide as its text.
                if (l->wordWrap())  // every line it wraps into is shown
                    EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
                else
                    EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
                        << l->text().toStdString();
            }
        }
    }
}
