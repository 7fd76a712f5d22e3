// The cloud account window against a real korvi-cloud: its three faces, the
// login errors in its error line, one request per press, the forced password
// change, and a login that finishes after the window was closed.
#include <QApplication>

#include <csignal>
#include <thread>

#include "app/background_calls.h"

#include "app/strings.h"
#include "tests/ui/cloud_ui_fixture.h"

namespace korvi::testing {
namespace {

using CloudAccountTest = CloudUiTest;

TEST_F(CloudAccountTest, LoginFailuresStayInTheErrorLineWithTheFormKept) {
    CloudAccountWindow *w = open_account();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Sign in (Paid)");
    EXPECT_EQ(in<QLabel>(w, "account_heading")->text(), "Sign in (Paid)");
    EXPECT_EQ(w->width(), 380);
    EXPECT_GE(w->height(), 360);
    struct Case {
        const char *what;
        QString email, password;
        bool stop_service;
        QString error;  // exact, or the start of it when it ends in "…"
    };
    const Case cases[] = {
        {"no e-mail", "", "x", false, "Enter both email and password."},
        {"no password", EMAIL, "", false, "Enter both email and password."},
        {"wrong password", EMAIL, "wrong-pass", false, "Sign-in failed: …"},
        {"service stopped", EMAIL, PASSWORD, true, "Network error — check your connection and try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stop_service) stop_server();
        type_login(w, c.email, c.password);
        ASSERT_TRUE(wait_until([&] { return !w->busy() && !error_line(w).isEmpty(); }));
        if (c.error.endsWith(u'…')) {
            EXPECT_TRUE(error_line(w).startsWith(c.error.chopped(1))) << error_line(w).toStdString();
            EXPECT_NE(error_line(w), "Sign-in failed: ");  // the service's detail follows
        } else {
            EXPECT_EQ(error_line(w), c.error);
        }
        EXPECT_EQ(in<QLineEdit>(w, "sign_in_email_entry")->text(), c.email);
        EXPECT_EQ(in<QLineEdit>(w, "sign_in_password_entry")->text(), c.password);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(load_cloud_session());
    }
}

TEST_F(CloudAccountTest, TwoQuickPressesSendOneLoginAndSignIn) {
    CloudAccountWindow *w = open_account();
    ASSERT_NE(w, nullptr);
    // Blanks around the e-mail and capitals are dropped; the password is sent as typed.
    in<QLineEdit>(w, "sign_in_email_entry")->setText("  Alice@Example.com ");
    in<QLineEdit>(w, "sign_in_password_entry")->setText(PASSWORD);
    auto *login = in<QPushButton>(w, "login_btn");
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_TRUE(w->busy());
    EXPECT_TRUE(login->isEnabled());  // the busy flag alone refuses the second press
    QTest::mouseClick(login, Qt::LeftButton);
    ASSERT_TRUE(wait_until([] { return load_cloud_session().has_value(); }));
    EXPECT_EQ(load_cloud_session()->email, EMAIL);
    EXPECT_FALSE(is_cloud_mode());
    EXPECT_EQ(toast(), "✓ Signed in as alice@example.com");
    EXPECT_TRUE(wait_until([&] { return account_window() == nullptr; }));
    // Both account buttons now read "Account"; the header row shows the session.
    EXPECT_EQ(find<QPushButton>("header_sign_in_btn")->text(), "☁ Account");
    EXPECT_EQ(find<QPushButton>("sign_in_btn")->text(), "☁ Account");
    EXPECT_EQ(text_of("cloud_status_label"), "☁ Signed in (not synced)");
    EXPECT_EQ(text_of("cloud_email_label"), EMAIL);
    // The decision after sign-in asks about the upload (answered no here).
    wait_box("Upload to Cloud?");
    server_->log_with({"GET /korviwallet/api/migrate/status"});
    EXPECT_EQ(log_count("POST /korviwallet/api/login"), 1);
}

TEST_F(CloudAccountTest, ForcedPasswordChangeChecksLengthFirstAndSignsInWithTheNewPassword) {
    svc::add_user(*db_, "bob@example.com", "first-pass", true);
    CloudAccountWindow *w = open_account();
    type_login(w, "bob@example.com", "first-pass");
    ASSERT_TRUE(wait_until([&] { return in<QLabel>(w, "account_heading")->text() == "Set a new password"; }));
    EXPECT_EQ(in<QLabel>(w, "account_hint")->text(), "Your account requires a new password before continuing.");
    EXPECT_TRUE(in<QLineEdit>(w, "sign_in_password_entry")->text().isEmpty());
    auto *fresh = in<QLineEdit>(w, "new_password_entry");
    auto *confirm = in<QLineEdit>(w, "confirm_password_entry");
    auto *save = in<QPushButton>(w, "save_password_btn");
    struct Case {
        QString fresh, confirm, error;
    };
    // Five characters are refused before the confirmation is compared.
    for (const Case &c : {Case{"12345", "different", "Password must be at least 6 characters."},
                          Case{"123456", "1234567", "Passwords do not match."}}) {
        fresh->setText(c.fresh);
        confirm->setText(c.confirm);
        click(save);
        EXPECT_EQ(error_line(w), c.error);
    }
    EXPECT_FALSE(load_cloud_session());
    fresh->setText("second-pass");
    confirm->setText("second-pass");
    click(save);
    ASSERT_TRUE(wait_until([] { return load_cloud_session().has_value(); }));
    // The saved token is a live one, and the old password no longer works.
    EXPECT_EQ(server_->get(svc::api("/me"), load_cloud_session()->token).status, 200);
    EXPECT_EQ(server_->post(svc::api("/login"), {{"email", "bob@example.com"}, {"password", "first-pass"}}).status,
              401);
    EXPECT_EQ(server_->post(svc::api("/login"), {{"email", "bob@example.com"}, {"password", "second-pass"}}).status,
              200);
    EXPECT_EQ(toast(), "✓ Signed in as bob@example.com");
}

TEST_F(CloudAccountTest, FacesFollowTheSessionAndASecondPressShowsAlreadyOpen) {
    CloudAccountWindow *w = open_account();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(in<QWidget>(w, "login_form"), nullptr);
    // The password field starts masked with "*"; Show and Hide toggle it.
    auto *pw = in<QLineEdit>(w, "sign_in_password_entry");
    auto *toggle = pw->parentWidget()->findChild<QPushButton *>("pw_toggle_btn");
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->text(), "Show");
    click(toggle);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->text(), "Hide");
    click(toggle);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    // Enter in a field presses nothing: no login, no toggle.
    pw->setText("secret");
    QTest::keyClick(pw, Qt::Key_Return);
    pump();
    EXPECT_FALSE(w->busy());
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_EQ(error_line(w), "");
    EXPECT_TRUE(w->isVisible());

    click(find<QPushButton>("sign_in_btn"));  // the actions panel's account button
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Already open");
    EXPECT_EQ(boxes_->boxes[0].text, "Sign in is already open.\nIt has been brought to the front.");
    EXPECT_EQ(window().findChildren<CloudAccountWindow *>().size(), 1);
    w->close();
    pump();

    const std::string token = server_->login(EMAIL, PASSWORD);
    struct Case {
        bool cloud;
        const char *hint;
    };
    for (const Case &c : {Case{false, "Signed in, but this PC is still in local mode. Upload your data to enable cloud sync."},
                          Case{true, "Cloud sync is active. This window shows your cloud data; local tracker.db is unchanged."}}) {
        save_cloud_session(EMAIL, token, c.cloud);
        w = open_account();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(in<QLabel>(w, "account_heading")->text(), "Cloud account");
        EXPECT_EQ(in<QLabel>(w, "account_email")->text(), "Signed in as alice@example.com");
        EXPECT_EQ(in<QLabel>(w, "account_hint")->text(), c.hint);
        EXPECT_EQ(in<QPushButton>(w, "account_sync_btn") != nullptr, !c.cloud);
        click(in<QPushButton>(w, "account_cancel_btn"));
        EXPECT_EQ(account_window(), nullptr);
    }
    // Sign out from the account view: the session goes and the window closes.
    w = open_account();
    click(in<QPushButton>(w, "account_sign_out_btn"));
    EXPECT_FALSE(load_cloud_session());
    EXPECT_EQ(account_window(), nullptr);
    EXPECT_EQ(find<QPushButton>("header_sign_in_btn")->text(), "☁ Sign in (Paid users)");
}

TEST_F(CloudAccountTest, ClosingTheWindowDoesNotStopALogin) {
    CloudAccountWindow *w = open_account();
    in<QLineEdit>(w, "sign_in_email_entry")->setText(EMAIL);
    in<QLineEdit>(w, "sign_in_password_entry")->setText(PASSWORD);
    QTest::mouseClick(in<QPushButton>(w, "login_btn"), Qt::LeftButton);
    w->close();
    pump();
    ASSERT_EQ(account_window(), nullptr);
    ASSERT_TRUE(wait_until([] { return load_cloud_session().has_value(); }));
    EXPECT_EQ(toast(), "✓ Signed in as alice@example.com");
    wait_box("Upload to Cloud?");
}

}  // namespace
}  // namespace korvi::testing

namespace korvi::testing {
namespace {

// The owner of the sign-in threads goes (the program exits) while the service
// holds a login unanswered: the request ends at once instead of holding the
// exit for its timeout, and its outcome is dropped.
TEST_F(CloudAccountTest, ExitDoesNotWaitForAnUnansweredRequest) {
    set_cloud_request_timeout(std::chrono::minutes(10));
    ASSERT_EQ(::kill(server_->pid(), SIGSTOP), 0);
    bool done = false;
    {
        BackgroundCalls calls;
        calls.start([] { return std::any(cloud_login(EMAIL, PASSWORD)); },
                    [&](std::any, std::exception_ptr) { done = true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the request is on its way
    }
    ::kill(server_->pid(), SIGCONT);
    set_cloud_request_timeout(CLOUD_REQUEST_TIMEOUT);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_FALSE(load_cloud_session());
}

}  // namespace
}  // namespace korvi::testing
