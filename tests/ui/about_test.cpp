// The About window, the update check against a real korvi-cloud, and the
// settings entry that switches the usage ping off.
#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include "app/constants.h"
#include "app/strings.h"
#include "cloud/heartbeat.h"
#include "cloud/service_urls.h"
#include "store/settings.h"
#include "tests/cloud/download_peer.h"
#include "tests/ui/ui_fixture.h"
#include "ui/windows/about.h"

using namespace korvi;
using korvi::testing::DownloadPeer;
using korvi::testing::FakeDialogs;
using korvi::testing::UiTest;

namespace {

// Takes the place of the system's browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Registered for http and https, this object receives what QDesktopServices::openUrl would
    // hand to a browser; the destructor unregisters both schemes for later tests.
    OpenedUrls() {
        for (const char *scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override {
        for (const char *scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url.toString(); }
};

class AboutTest : public UiTest {
protected:
    // Opens the window from the header's settings menu as a user would, and returns the newest
    // AboutWindow child, or null if none appeared.
    AboutWindow *open_about() {
        QMenu *menu = header()->open_settings_menu();
        menu->findChild<QAction *>("menu_about")->trigger();
        pump();
        auto all = window().findChildren<AboutWindow *>();
        return all.isEmpty() ? nullptr : all.back();
    }
    QPushButton *check_button(AboutWindow *w) { return w->findChild<QPushButton *>("about_check_btn"); }
    // Presses the check button and waits for the box it ends with.
    FakeDialogs::Box check(AboutWindow *w) {
        // The count from before the click tells the new box apart from earlier ones.
        const std::size_t before = boxes_->boxes.size();
        QTest::mouseClick(check_button(w), Qt::LeftButton);
        // While the check runs, the button shows the busy text and is disabled; both return once
        // the box is up.
        EXPECT_EQ(check_button(w)->text(), "Checking...");
        EXPECT_FALSE(check_button(w)->isEnabled());
        EXPECT_TRUE(wait_until([&] { return boxes_->boxes.size() > before; }, 10000));
        EXPECT_EQ(check_button(w)->text(), "Check for updates");
        EXPECT_TRUE(check_button(w)->isEnabled());
        // A default Box comes back when no new box appeared, so the caller's checks fail on its
        // empty fields.
        return boxes_->boxes.size() > before ? boxes_->boxes.back() : FakeDialogs::Box{};
    }
    OpenedUrls browser_;
};

// Opening shared by network-failure messages; the detail after it depends on the error.
const QString FAILED_INTRO =
    "Could not reach the update server.\nCheck your internet connection, or open the download page manually.\n\n"
    "Detail: ";

TEST_F(AboutTest, OpensFromTheSettingsMenuWithItsLinesAndLinks) {
    AboutWindow *about = open_about();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->size(), QSize(460, 780));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());  // not resizable
    auto text = [&](const char *name) {
        auto *l = about->findChild<QLabel *>(name);
        return l ? l->text() : QString("<missing>");
    };
    EXPECT_EQ(text("about_name"), "Korvi Wallet");
    EXPECT_EQ(text("about_version"), "Version 6.0.6 (Pelorin)");
    EXPECT_EQ(text("about_release"), "First Release: 2026  \u00b7  Codename series: Planets");
    EXPECT_TRUE(text("about_description").startsWith("Daily income and expense tracker for individuals. Track"));
    EXPECT_EQ(text("about_notes_title"), "What's new in 6.0.6 (Pelorin)");
    EXPECT_TRUE(text("about_notes").contains("Cloud dates match the web app (DD/MM/YYYY) — fixes sync/refresh error "
                                             "when debt and transaction dates came back as Myanmar format"));
    EXPECT_TRUE(text("about_notes").contains("Cloud network work stays off the UI thread (no freeze on Refresh/Save)"));
    EXPECT_EQ(text("about_official"), "🔒 Official Download");
    EXPECT_EQ(text("about_provider"), "This tool is provided by Tarnel Store");
    QStringList words;
    // The note is split across several labels, so their texts are joined with spaces before
    // comparing to the whole translated string.
    for (auto *w : about->findChild<QWidget *>("about_ping_note")->findChildren<QLabel *>()) words << w->text();
    EXPECT_EQ(words.join(' '), korvi::tr("about_ping_note"));
    EXPECT_EQ(check_button(about)->text(), "Check for updates");

    click(about->findChild<QPushButton *>("about_download_btn"));
    click(about->findChild<QPushButton *>("about_website_btn"));
    // Both link buttons reach the OpenedUrls handler, which records them in click order.
    EXPECT_EQ(browser_.urls, QStringList({"https://korviwallet.app/blog/wallet", "https://korviwallet.app"}));

    // A new window each time; Close closes only its own.
    AboutWindow *second = open_about();
    ASSERT_NE(second, about);
    click(second->findChild<QPushButton *>("about_close_btn"));
    // Closing the second window leaves the first one open.
    EXPECT_EQ(window().findChildren<AboutWindow *>().size(), 1);
}

TEST_F(AboutTest, UpdateCheckOutcomes) {
    // The peer serves whatever manifest write_manifest last set.
    DownloadPeer peer;
    const QString installed = "\nInstalled: 6.0.6 (Pelorin)";
    const QString question_end = "\n\nOpen the official download link now?";
    const QString fallback = download_package_url();
    struct Case {
        std::string manifest;
        QString kind, title, text, opened;
    };
    const Case cases[] = {
        {R"({"version": "6.0.10", "codename": "Mars", "notes": "Faster charts", "download_url": " https://www.korviwallet.app/get.zip "})",
         "question", "Update available",
         "A newer version is available:\n\n6.0.10 (Mars)" + installed + "\n\nWhat's new:\nFaster charts" + question_end,
         "https://www.korviwallet.app/get.zip"},
        {R"({"version": "6.1"})", "question", "Update available",
         "A newer version is available:\n\n6.1" + installed + question_end, fallback},
        {R"({"version": "6.1", "download_url": "http://korviwallet.app/get.zip"})", "question", "Update available",
         "A newer version is available:\n\n6.1" + installed + question_end, fallback},
        {R"({"version": "7.0", "download_url": "https://evil.example/get.zip"})", "question", "Update available",
         "A newer version is available:\n\n7.0" + installed + question_end, fallback},
        {R"({"version": "6.0.6.5", "codename": "Pelorin"})", "info", "Up to date",
         "You already have the latest version.\n\n6.0.6 (Pelorin)", ""},
        {R"({"version": "6.0.5", "codename": "Venus"})", "info", "Up to date",
         "Your app is newer than the server file.\n\nInstalled: 6.0.6 (Pelorin)\nServer: 6.0.5 (Venus)", ""},
        {R"({"codename": "Mars"})", "error", "Update check failed", FAILED_INTRO + "Invalid version.json", ""},
        {R"({"version": "  "})", "error", "Update check failed", "version.json has no version field.", ""},
    };
    // Every question is answered yes, so an update case opens its link.
    boxes_->yes = true;
    AboutWindow *about = open_about();
    ASSERT_NE(about, nullptr);
    for (const auto &c : cases) {
        peer.write_manifest(c.manifest);
        // Cleared for each case so only this check's opened link is compared.
        browser_.urls.clear();
        const FakeDialogs::Box box = check(about);
        EXPECT_EQ(box.kind, c.kind) << c.manifest;
        EXPECT_EQ(box.title, c.title) << c.manifest;
        EXPECT_EQ(box.text, c.text) << c.manifest;
        EXPECT_EQ(browser_.urls, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.manifest;
    }
    // "No" opens nothing.
    boxes_->yes = false;
    peer.write_manifest(R"({"version": "6.1"})");
    EXPECT_EQ(check(about).title, "Update available");
    EXPECT_TRUE(browser_.urls.isEmpty());

    // With the peer stopped the request fails, and the box carries the failure intro plus the
    // reason.
    peer.stop();
    const FakeDialogs::Box failed = check(about);
    EXPECT_EQ(failed.title, "Update check failed");
    EXPECT_TRUE(failed.text.startsWith(FAILED_INTRO)) << failed.text.toStdString();
    EXPECT_GT(failed.text.size(), FAILED_INTRO.size() + 5);  // the reason itself
}

TEST_F(AboutTest, TwoQuickPressesRunOneCheckWhoseOutcomeOutlivesTheWindow) {
    DownloadPeer peer;
    peer.write_manifest(R"({"version": "6.0.6"})");
    AboutWindow *about = open_about();
    ASSERT_NE(about, nullptr);
    QTest::mouseClick(check_button(about), Qt::LeftButton);
    // Emitting the signal while a check runs acts as a second press; it must not start another
    // request.
    Q_EMIT about->update_check_requested();  // a second press before the first ends
    EXPECT_EQ(check_button(about)->text(), "Checking...");
    // The window is closed before the reply comes, yet the outcome box still appears, exactly
    // once.
    about->close();
    pump();
    ASSERT_TRUE(wait_until([&] { return !boxes_->boxes.empty(); }, 10000));
    pump();
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes.front().title, "Up to date");
    // Both presses made a single download request.
    EXPECT_EQ(peer.requests("GET /dl.php?file", 1), 1);

    // A new window's button is free again and starts the next check.
    AboutWindow *next = open_about();
    ASSERT_NE(next, nullptr);
    // A fresh window's check is the second request in all.
    EXPECT_EQ(check(next).title, "Up to date");
    EXPECT_EQ(peer.requests("GET /dl.php?file", 2), 2);
}

TEST_F(AboutTest, UsagePingSwitchIsOnByDefaultAndItsOffSurvivesARestart) {
    auto entry = [&] { return header()->open_settings_menu()->findChild<QAction *>("menu_usage_ping"); };
    QAction *ping = entry();
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->text(), "Send daily usage ping");
    EXPECT_TRUE(ping->isCheckable());
    EXPECT_TRUE(ping->isChecked());
    ping->trigger();
    // Unchecking the entry stores "0" under the usage ping setting.
    EXPECT_EQ(get_setting(USAGE_PING_SETTING).value_or(""), "0");

    // After switching to "my" and reopening, the entry's state is read back from storage and its
    // text comes in that language.
    set_app_lang("my");
    set_setting("app_lang", "my");
    reopen();
    ping = entry();
    EXPECT_FALSE(ping->isChecked());
    EXPECT_EQ(ping->text(), ui_string("my", "menu_usage_ping"));
    DownloadPeer peer;
    // With the setting at 0 the heartbeat ends as switched_off and the peer records no POST.
    EXPECT_EQ(send_heartbeat({.url = peer.origin() + "/heartbeat.php", .version = "6.0.6", .codename = "Pelorin"}),
              HeartbeatResult::switched_off);
    EXPECT_EQ(peer.requests("POST /heartbeat.php"), 0);

    ping->trigger();
    // Checking the entry again stores "1".
    EXPECT_EQ(get_setting(USAGE_PING_SETTING).value_or(""), "1");
}

}  // namespace

#include "about_test.moc"
