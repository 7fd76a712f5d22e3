// The window frame: geometry, close, the three switches and rebuilds, the
// settings menu, the callback guard and the side-window conventions.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QChart>
#include <QTemporaryDir>
#include <QValueAxis>

#include "app/chart_style.h"
#include "app/defer_network.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "cloud/session.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/settings.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/window_frame.h"
#include "ui/windows/side_window.h"

using namespace korvi;
using korvi::testing::UiTest;

// Shows how the saved "WxH+X+Y" text is clamped against a 1920x1080 screen. The size is cut to the
// screen and raised to at least 760x560, and negative positions become 0. For 1200x800+1900+1000
// the position becomes 1920−200=1720 and 1080−200=880. Text that does not match exactly, such as a
// decimal, a minus sign, letters, a missing or extra part or "-8-8" offsets, gives 1100x900 with
// no position.
TEST(RestoreGeometry, ClampTable) {
    struct Case { const char *saved; const char *want; };
    const Case cases[] = {
        {"", "1100x900"},
        {"3000x2000+50+50", "1920x1080+50+50"},
        {"500x400+10+10", "760x560+10+10"},
        {"1200x800+1900+1000", "1200x800+1720+880"},
        {"1100x900+-8+-8", "1100x900+0+0"},
        {"abc", "1100x900"},
        {"1100x900", "1100x900"},
        {"1100x900-8-8", "1100x900"},
        {"1100x900+1+2+3", "1100x900"},
        {"1100+5+5", "1100x900"},
        {"1100x9a0+5+5", "1100x900"},
        {"1100.5x900+5+5", "1100x900"},
        {"-1100x900+5+5", "1100x900"},
    };
    for (const auto &c : cases) EXPECT_EQ(restore_geometry_text(c.saved, 1920, 1080), c.want) << c.saved;
}

TEST_F(UiTest, WindowOpensAtSavedGeometryAndSavesItAtClose) {
    QSize screen = QGuiApplication::primaryScreen()->size();
    set_setting("win_geometry", "900x600+30+40");
    auto &w = window();
    EXPECT_EQ(w.restore_geometry(), restore_geometry_text("900x600+30+40", screen.width(), screen.height()));
    EXPECT_EQ(w.windowTitle(), "Korvi Wallet  v6.0.6 \u00b7 Pelorin");
    // The fixture sets no PIN, so the gate shows the window at once.
    EXPECT_TRUE(w.isVisible());  // no PIN: shown by the gate

    w.resize(800, 600);
    w.move(12, 34);
    QString reported = w.current_geometry_text();
    w.close();
    pump();
    EXPECT_FALSE(w.isVisible());
    // The close must save exactly the text current_geometry_text reported just before it.
    EXPECT_EQ(get_setting("win_geometry").value_or(""), reported.toStdString());
}

// The saved text is what the constructor restores: the frame's position and
// the client area's size. Saving the client area's position instead made the
// window creep by the frame's margins at every restart.
TEST_F(UiTest, RestartWithoutAMoveKeepsTheSavedGeometry) {
    set_setting("win_geometry", "780x580+30+40");
    // Three restarts without any move. Each close must write back the identical text, so a shift
    // of even one pixel per cycle would fail.
    for (int restart = 0; restart < 3; ++restart) {
        reopen();
        auto &w = window();
        const QRect frame = w.frameGeometry();
        EXPECT_EQ(w.current_geometry_text(),
                  QStringLiteral("%1x%2+%3+%4").arg(w.width()).arg(w.height()).arg(frame.x()).arg(frame.y()));
        w.close();
        pump();
        EXPECT_EQ(get_setting("win_geometry").value_or(""), "780x580+30+40") << restart;
    }
}

// Each switch writes its setting and rebuilds the widgets. The old label is destroyed, which nulls
// the QPointer, and the window geometry stays the same.
TEST_F(UiTest, SwitchesWriteTheirSettingsAndRebuildKeepingGeometry) {
    auto &w = window();
    w.resize(1000, 700);
    QRect before = w.geometry();
    QPointer<QLabel> old_balance = find<QLabel>("balance_label");

    w.toggle_dark_mode();
    pump();
    EXPECT_EQ(get_setting("dark_mode").value_or(""), "1");
    EXPECT_TRUE(theme_is_dark());
    EXPECT_EQ(theme().CARD_BG, DARK_THEME.CARD_BG);
    EXPECT_TRUE(old_balance.isNull());  // the old column is gone
    EXPECT_EQ(w.geometry(), before);
    // Everything is bound again: the new eye button works.
    click(find<QPushButton>("balance_eye_btn"));
    EXPECT_EQ(text_of("balance_label"), "•••••• Ks");

    w.toggle_language();
    pump();
    EXPECT_EQ(get_setting("app_lang").value_or(""), "my");
    EXPECT_EQ(w.language(), "my");
    EXPECT_EQ(text_of("header_subtitle"), ui_string("my", "subtitle"));
    // The balance mask set before the language switch is still applied after the rebuild.
    EXPECT_EQ(text_of("balance_label"), "•••••• Ks");  // the mask survives the rebuild
    EXPECT_EQ(w.geometry(), before);

    // Both switches are undone before a single pump, and the texts, colours and setting return to
    // the light English state.
    w.toggle_language();
    w.toggle_dark_mode();
    pump();
    EXPECT_EQ(text_of("header_subtitle"), "Manage your daily income and expenses with ease");
    EXPECT_EQ(theme().CARD_BG, LIGHT_THEME.CARD_BG);
    EXPECT_EQ(get_setting("dark_mode").value_or(""), "0");
    EXPECT_EQ(w.geometry(), before);
}

TEST_F(UiTest, DensityHidesInsightAndPutsItBackBelowDebts) {
    auto &w = window();
    // The cards' place among their siblings in the column.
    auto index = [&](const char *name) {
        QWidget *x = find(name);
        return x->parentWidget()->layout()->indexOf(x);
    };
    EXPECT_EQ(index("insight_outer"), index("debts_outer") + 1);
    EXPECT_FALSE(find("insight_outer")->isHidden());
    w.toggle_density_mode();
    EXPECT_EQ(get_setting("compact_mode").value_or(""), "1");
    EXPECT_TRUE(find("insight_outer")->isHidden());
    // The compact setting is read back when the window is rebuilt, so the card stays hidden after
    // reopening.
    reopen();  // compact survives a restart
    EXPECT_TRUE(find("insight_outer")->isHidden());
    window().toggle_density_mode();
    EXPECT_EQ(get_setting("compact_mode").value_or(""), "0");
    EXPECT_FALSE(find("insight_outer")->isHidden());
    EXPECT_EQ(index("insight_outer"), index("debts_outer") + 1);
}

TEST_F(UiTest, SettingsMenuLabelsFollowTheSettings) {
    struct Case { const char *dark, *compact, *lang; QString theme, density, language, exchange; };
    const Case cases[] = {
        {"0", "0", "en", "🌙  Dark mode", "⤢  Compact", "🌐  မြန်မာဘာသာသို့ပြောင်း", "💱  Exchange rate"},
        {"1", "1", "en", "☀  Light mode", "⤡  Comfort", "🌐  မြန်မာဘာသာသို့ပြောင်း", "💱  Exchange rate"},
        {"0", "0", "my", ui_string("my", "menu_dark"), "⤢  " + ui_string("my", "compact"), "🌐  Switch to English",
         ui_string("my", "menu_exchange")},
    };
    for (const auto &c : cases) {
        set_setting("dark_mode", c.dark);
        set_setting("compact_mode", c.compact);
        set_setting("app_lang", c.lang);
        reopen();
        QMenu *menu = header()->open_settings_menu();
        auto label = [&](const char *name) {
            auto *a = menu->findChild<QAction *>(name);
            return a ? a->text() : QString("<none>");
        };
        EXPECT_EQ(label("menu_theme"), c.theme) << c.dark << c.compact << c.lang;
        EXPECT_EQ(label("menu_density"), c.density);
        EXPECT_EQ(label("menu_language"), c.language);
        EXPECT_EQ(label("menu_exchange"), c.exchange);
        auto *about = menu->findChild<QAction *>("menu_about");
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isEnabled());
        menu->close();
    }
}

TEST_F(UiTest, MenuEntryRunsItsSwitchAfterTheMenuCloses) {
    QMenu *menu = header()->open_settings_menu();
    menu->findChild<QAction *>("menu_theme")->trigger();
    // The switch runs only after pending events are processed. The reopened menu then shows the
    // flipped label.
    pump();
    EXPECT_TRUE(theme_is_dark());
    EXPECT_EQ(header()->open_settings_menu()->findChild<QAction *>("menu_theme")->text(), "☀  Light mode");
}

TEST_F(UiTest, HeaderBadgeFooterAndCursors) {
    auto &w = window();
    EXPECT_EQ(text_of("version_badge"), "v6.0.6 \u00b7 Pelorin");
    EXPECT_EQ(text_of("footer_version"), "Power By Tarnel  \u00b7  Version 6.0.6 (Pelorin)");
    auto *account = find<QPushButton>("header_sign_in_btn");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->text(), "☁ Sign in (Paid users)");
    EXPECT_TRUE(account->isEnabled());
    EXPECT_EQ(find<QPushButton>("settings_btn")->text(), "⚙  Settings");
    ASSERT_NE(find("cloud_auth_frame"), nullptr);
    w.setWindowTitle("x");
    find<QLabel>("version_badge")->setText("y");
    // refresh_branding rewrites the title and the badge after both were overwritten.
    w.refresh_branding();
    EXPECT_EQ(w.windowTitle(), main_window_title());
    EXPECT_EQ(text_of("version_badge"), "v6.0.6 \u00b7 Pelorin");
    // Every button in the window is expected to use the pointing hand cursor.
    for (auto *b : w.findChildren<QAbstractButton *>()) EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
}

// A widget whose event handler fails, as a broken callback would.
class ThrowingObject : public QObject {
public:
    // Only the pointer is kept. The test passes string literals, which outlive the object.
    const char *message;
    explicit ThrowingObject(const char *m) : message(m) {}
    bool event(QEvent *e) override {
        // Only QEvent::User throws; every other event goes to QObject as usual.
        if (e->type() == QEvent::User) throw std::runtime_error(message);
        return QObject::event(e);
    }
};

TEST_F(UiTest, CallbackErrorsNeverEndTheProgram) {
    struct Case { const char *message; bool reported; };
    // The test expects the program to survive both throws. The first message must reach stderr,
    // and the second must not appear there.
    for (auto c : {Case{"boom in a slot", true}, Case{"invalid command name: bad window path name \".!x\"", false}}) {
        ThrowingObject o(c.message);
        ::testing::internal::CaptureStderr();
        // Posting the event makes it throw inside the event loop during pump, not in the test's
        // own call.
        QCoreApplication::postEvent(&o, new QEvent(QEvent::User));
        pump();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find(c.message) != std::string::npos, c.reported) << err;
    }
}

TEST_F(UiTest, LateTimerOnADestroyedWidgetIsSilent) {
    auto &w = window();
    QPointer<QLabel> old = find<QLabel>("balance_label");
    ::testing::internal::CaptureStderr();
    // The timer fires during pump, after the language switch has rebuilt the widgets and destroyed
    // the old label. The lambda then throws DestroyedWidgetError, which guarded must swallow
    // without writing "Exception" to stderr.
    QTimer::singleShot(0, &w, guarded([old] {
                           if (!old) throw DestroyedWidgetError();
                           old->setText("late");
                       }));
    w.toggle_language();
    pump();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Exception"), std::string::npos) << err;
    EXPECT_TRUE(w.isVisible());
}

TEST_F(UiTest, AlreadyOpenAlertsAndBringsTheWindowFront) {
    auto &w = window();
    QPointer<QWidget> stats;
    // The slot and the factory are shared between calls. A second call while the window exists,
    // even hidden, must not build another one.
    auto open_stats = [&] {
        open_side_window(w.context(), stats, "Stats", [&] {
            auto *win = new QWidget(&w, Qt::Window);
            win->setAttribute(Qt::WA_DeleteOnClose);
            new QPushButton("x", win);
            return win;
        });
    };
    open_stats();
    QWidget *first = stats;
    EXPECT_TRUE(boxes_->boxes.empty());
    first->hide();
    open_stats();
    EXPECT_EQ(stats.data(), first);  // no second window
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Already open");
    EXPECT_EQ(boxes_->boxes[0].text, "Stats is already open.\nIt has been brought to the front.");
    EXPECT_TRUE(first->isVisible());
    // Bringing the window to the front shows it, sets stays-on-top and gives its buttons the
    // pointing hand cursor.
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(first->findChild<QPushButton *>()->cursor().shape(), Qt::PointingHandCursor);

    // WA_DeleteOnClose deletes the window on close, which nulls the slot. bring_window_front on
    // the null slot must do nothing, and the next open builds a new window with no box.
    first->close();
    pump();
    EXPECT_TRUE(stats.isNull());
    w.context().bring_window_front(stats);  // a closed window is no window
    open_stats();
    EXPECT_FALSE(stats.isNull());
    EXPECT_EQ(boxes_->boxes.size(), 1u);
}

TEST_F(UiTest, CloudModeBuildsWithoutTheStoreAndRefreshesInTheBackground) {
    QTemporaryDir keys;
    // The key directory points into a temporary folder, so saving the session writes only there.
    qputenv("KORVI_KEY_DIR", (keys.path() + "/keys").toUtf8());
    save_cloud_session("me@example.com", "token", true);
    ASSERT_TRUE(is_cloud_mode());
    // The cloud store is not reachable here: every request fails. Building
    // must not ask it; the first refresh runs as a background task.
    auto &w = window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(_defer_cloud_network);
    EXPECT_EQ(find<QPushButton>("header_sign_in_btn")->text(), "☁ Account");
    // The default wallets while deferred.
    EXPECT_EQ(find("wallet_tiles")->findChildren<QLabel *>("wallet_value").size(), 6);
    // The background refresh fails and reports once. The runner is idle afterwards, and the
    // balance card keeps its earlier "0 Ks".
    ASSERT_TRUE(wait_until([&] { return !boxes_->boxes.empty(); }));
    EXPECT_EQ(boxes_->boxes[0].title, "Cloud sync failed");
    EXPECT_TRUE(boxes_->boxes[0].text.startsWith("Cloud request failed: ")) << boxes_->boxes[0].text.toStdString();
    EXPECT_FALSE(w.runner().cloud_task_busy());
    EXPECT_EQ(text_of("balance_label"), "0 Ks");  // cards keep what they showed
    // The session and the variable are cleared so later tests run in local mode.
    clear_cloud_session();
    qunsetenv("KORVI_KEY_DIR");
}

TEST(Look, StyleSheetAccentTitleAndChartAxesFollowTheTheme) {
    // For both themes, no '@' is left in the generated sheet, and every theme colour appears in it
    // except the three row colours. Charts take their background and axis label colours from the
    // theme and format numbers with comma thousands separators.
    for (bool dark : {false, true}) {
        apply_theme(dark);
        QString css = generate_style_sheet(theme());
        EXPECT_FALSE(css.contains('@'));
        for (const auto &f : THEME_COLOR_FIELDS) {
            // Row colours of the table are per-row data, not style sheet rules.
            if (f.name == "ROW_TODAY" || f.name == "TABLE_INCOME" || f.name == "TABLE_EXPENSE") continue;
            EXPECT_TRUE(css.contains(theme().*(f.member))) << f.name;
        }
        QChart chart;
        auto *axis = new QValueAxis;
        chart.addAxis(axis, Qt::AlignLeft);
        style_chart_axes(&chart);
        EXPECT_EQ(chart.backgroundBrush().color(), QColor(theme().CARD_BG));
        EXPECT_EQ(axis->labelsBrush().color(), QColor(theme().TEXT_MUTED));
        EXPECT_TRUE(axis->isGridLineVisible());
        EXPECT_EQ(chart.locale().toString(1250000.0, 'f', 0), "1,250,000");
    }
    // This restores the light theme for the following checks and later tests.
    apply_theme(false);
    QWidget parent;
    // The accent bar is 4 pixels wide, and its height follows the font size: 10→16, 13→17, 16→20.
    for (auto [size, bar] : {std::pair{10, 16}, std::pair{13, 17}, std::pair{16, 20}}) {
        QWidget *row = make_accent_title(&parent, "Heading", size);
        EXPECT_EQ(row->findChild<QFrame *>("accent_bar")->size(), QSize(4, bar));
        EXPECT_TRUE(row->findChild<QLabel *>("accent_text")->font().bold());
    }
}
