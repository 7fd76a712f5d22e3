#pragma once
// Widget tests of the cloud account against a real korvi-cloud on loopback:
// a fresh service database with one user, the client pointed at it, the
// session's token key in a folder of the test's own.

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include "cloud/cloud_api.h"
#include "cloud/session.h"
#include "tests/server/cloud_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/windows/cloud_account.h"

namespace korvi::testing {

namespace svc = korvi::cloud::testing;

class CloudUiTest : public UiTest {
protected:
    static constexpr const char *EMAIL = "alice@example.com";
    static constexpr const char *PASSWORD = "alice-pass";

    void SetUp() override {
        UiTest::SetUp();
        qputenv("KORVI_KEY_DIR", (m_keys.path() + "/keys").toUtf8());
        clear_cloud_session();
        consume_session_expired_notice();
        db_ = std::make_unique<svc::TestDatabase>(svc::Store::sqlite);
        svc::add_user(*db_, EMAIL, PASSWORD);
        start_server();
    }
    void TearDown() override {
        UiTest::TearDown();  // the window first: it joins its threads
        clear_cloud_session();
        consume_session_expired_notice();
        server_.reset();
        qputenv("KORVI_SERVICE_ORIGIN", "http://127.0.0.1:1");
        qunsetenv("KORVI_KEY_DIR");
    }
    void start_server() {
        server_ = std::make_unique<svc::ServerProcess>(*db_);
        qputenv("KORVI_SERVICE_ORIGIN", QByteArray("http://127.0.0.1:") + QByteArray::number(server_->port()));
    }
    // Nothing answers any more: the next request is a network failure.
    void stop_server() { server_.reset(); }

    // The account window, opened by the header's account button.
    CloudAccountWindow *open_account() {
        click(find<QPushButton>("header_sign_in_btn"));
        return account_window();
    }
    CloudAccountWindow *account_window() { return window().findChild<CloudAccountWindow *>("cloud_account_window"); }
    template <typename T = QWidget>
    static T *in(QWidget *w, const char *name) {
        return w ? w->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Types into the login form and presses Login (the window stays open).
    void type_login(CloudAccountWindow *w, const QString &email, const QString &password) {
        in<QLineEdit>(w, "sign_in_email_entry")->setText(email);
        in<QLineEdit>(w, "sign_in_password_entry")->setText(password);
        click(in<QPushButton>(w, "login_btn"));
    }
    // Signs in through the account window and waits for the session on file.
    void sign_in(const QString &email = EMAIL, const QString &password = PASSWORD) {
        CloudAccountWindow *w = open_account();
        ASSERT_NE(w, nullptr);
        type_login(w, email, password);
        ASSERT_TRUE(wait_until([] { return load_cloud_session().has_value(); }));
    }
    QString error_line(CloudAccountWindow *w) {
        auto *l = in<QLabel>(w, "sign_in_error");
        return l ? l->text() : QStringLiteral("<missing>");
    }
    QString toast() { return toasts()->current_text(); }
    // Waits until a box titled `title` has been shown; returns it.
    FakeDialogs::Box wait_box(const QString &title) {
        const auto has = [&] {
            for (const auto &b : boxes_->boxes)
                if (b.title == title) return true;
            return false;
        };
        EXPECT_TRUE(wait_until(has)) << title.toStdString();
        for (const auto &b : boxes_->boxes)
            if (b.title == title) return b;
        return {};
    }
    int count_boxes(const QString &title) const {
        int n = 0;
        for (const auto &b : boxes_->boxes) n += b.title == title;
        return n;
    }
    // Lines of the service's log that contain `what`.
    int log_count(const std::string &what) const {
        const std::string log = server_->log();
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }

    QTemporaryDir m_keys;
    std::unique_ptr<svc::TestDatabase> db_;
    std::unique_ptr<svc::ServerProcess> server_;
};

}  // namespace korvi::testing
