#pragma once
// The cloud account window: the view of a signed-in account, or the sign-in
// form and, when the service demands it, the new-password form. Sign-in and
// password change run on plain background threads outside the busy state.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvi {

class BackgroundCalls;
class WindowContext;
struct CloudReply;

class CloudAccountWindow : public QDialog {
    Q_OBJECT
public:
    // Runs once the session is saved (signed in, cloud mode off), also when
    // the window was closed while the login ran. `calls` outlives the window.
    using SignedInFn = std::function<void(const QString &email)>;

    CloudAccountWindow(const WindowContext &ctx, BackgroundCalls &calls, SignedInFn on_signed_in, QWidget *parent);

    void do_login();
    void do_change_password();
    bool busy() const { return m_busy; }
    // The two faces of a signed-out window (the second after a login that
    // demands a new password; the screenshot tool shows it directly).
    void show_login_form();
    void show_change_password_form();

Q_SIGNALS:
    // The account view's buttons; the window has closed (sync) or is about to.
    void sync_requested();
    void sign_out_requested();

private:
    void build_account_view(const QString &email, bool cloud_mode);
    void build_sign_in(QVBoxLayout *column);
    QWidget *build_login_form();
    QWidget *build_change_password_form();
    void set_busy(bool busy);
    void show_error(const QString &text);
    void login_done(const CloudReply &reply, const QString &email, const QString &password);
    void change_password_done(const CloudReply &reply, const QString &token);
    void finish_signed_in();
    void fit_height();

    const WindowContext &m_ctx;
    BackgroundCalls &m_calls;
    SignedInFn m_on_signed_in;
    // Sign-in state, held while the window is open. The password typed at
    // login only serves as the current password of a forced change.
    QString m_token, m_email, m_password;
    bool m_busy = false;

    QLabel *m_heading = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_error = nullptr;
    QStackedWidget *m_forms = nullptr;
    QLineEdit *m_email_entry = nullptr;
    QLineEdit *m_password_entry = nullptr;
    QLineEdit *m_new_password = nullptr;
    QLineEdit *m_confirm_password = nullptr;
};

// A password field with a Show/Hide button beside it, added to `column` with
// `above` and `below` pixels of space; returns the entry (masked with "*").
QLineEdit *_make_password_entry(QWidget *parent, QVBoxLayout *column, const QString &placeholder = QString(),
                                int height = 34, int above = 2, int below = 12);

}  // namespace korvi
