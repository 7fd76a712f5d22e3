/*
 * Shows either the stored account, with sync and sign-out buttons, or a sign-in flow: a login page
 * and a forced-change-password page held in one stacked widget beneath a shared heading, hint and
 * error line. Login and password change run through `m_calls` off the UI thread. Their results
 * return to `login_done` and `change_password_done`, and both lead to `finish_signed_in`, which
 * saves the session, calls `m_on_signed_in` and closes the window. `m_busy` blocks a second
 * request while one runs. Because the window deletes itself on close, each callback checks a
 * `QPointer` before touching it.
 */
#include "ui/windows/cloud_account.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

#include "app/background_calls.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "cloud/cloud_api.h"
#include "cloud/session.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

// One width serves two purposes: it caps the hint and error labels, and it is the breaking width
// for Myanmar text, so the hand-made lines never run wider than their label.
constexpr int HINT_WRAP = 320;
// Counted in code points, because `do_change_password` measures `toUcs4()`: a character outside
// the basic plane counts once, not twice.
constexpr int MIN_PASSWORD_LENGTH = 6;

// The login's answer: a non-empty token, or nothing.
QString token_of(const CloudReply &reply) {
    // A failed reply, or data that is not an object, yields an empty string, which every caller
    // treats as "no token".
    if (!reply.ok || !reply.data.is_object()) return {};
    auto it = reply.data.find("token");
    if (it == reply.data.end() || !it->is_string()) return {};
    // Trimming means a token made only of blanks comes out empty and counts as missing.
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

// Accepts a boolean or a number, so `true` and `1` give true, while `0`, a string or an absent key
// give false. It does not look at `reply.ok`.
bool must_change_password(const CloudReply &reply) {
    if (!reply.data.is_object()) return false;
    auto it = reply.data.find("must_change_password");
    if (it == reply.data.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return it->is_number() && it->get<double>() != 0;
}

// A failed call as the reply the service would have given: an error raised on
// the thread counts as a failure with its message.
CloudReply reply_of(const std::any &result, std::exception_ptr error) {
    // With no error, the task's result is expected to hold a `CloudReply`, as the worker lambda in
    // `do_login` returns.
    if (error) return {false, error_message(error).toStdString()};
    return std::any_cast<CloudReply>(result);
}

QString failure_text(const CloudReply &reply, const char *key) {
    const std::string detail = reply.detail();
    // A network failure gets its own message without the detail; any other failure fills `{err}`
    // in the caller's key with the service's detail.
    if (detail == NETWORK_FAILURE) return korvi::tr("err_sign_in_network");
    return korvi::tr(key, {{"err", QString::fromStdString(detail)}});
}

// Saves the signed-in session with cloud mode off; the error's message on failure.
QString save_signed_in_session(const QString &email, const QString &token) {
    try {
        save_cloud_session(email.toStdString(), token.toStdString(), false);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QLabel *add_label(QWidget *parent, QVBoxLayout *column, const QString &text, int size, bool bold, const char *tone,
                  const char *name) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(ui_font(size, bold));
    set_tone(l, tone);
    column->addWidget(l);
    return l;
}

// `text` broken into lines of at most `width` pixels at its blanks only. The
// toolkit's own wrapping may split a Myanmar syllable; a word wider than a
// line is left to it (no value).
std::optional<QString> lines_at_blanks(const QString &text, const QFontMetrics &fm, int width) {
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            // A single word too wide for a line gives up on the whole text, and the caller falls
            // back to the toolkit's wrapping.
            if (fm.horizontalAdvance(word) > width) return std::nullopt;
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            // The first word of a line is always placed, having already passed the width check
            // above.
            if (!line.isEmpty() && fm.horizontalAdvance(longer) > width) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        lines << line;
    }
    return lines.join(u'\n');
}

bool has_myanmar(const QString &text) {
    // Tests UTF-16 units against the Myanmar block, U+1000 to U+109F.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x1000 && c.unicode() <= 0x109f; });
}

// Sets a wrapped text of the window's column (hint, error line): Myanmar
// text breaks at its blanks, other text as the toolkit wraps it.
void set_wrapped_text(QLabel *l, const QString &text) {
    // For Myanmar text that fits, word wrap is turned off, because the explicit newlines already
    // break it and the toolkit would otherwise split it again. Any other text, or a word that is
    // too wide, gets word wrap on.
    const auto lines = has_myanmar(text) ? lines_at_blanks(text, l->fontMetrics(), HINT_WRAP) : std::nullopt;
    l->setWordWrap(!lines);
    l->setText(lines.value_or(text));
}

QLabel *add_wrapped(QWidget *parent, QVBoxLayout *column, const QString &text, const char *tone, const char *name) {
    // Created empty and filled afterwards, so that `set_wrapped_text` measures with the font
    // `add_label` has just set.
    QLabel *l = add_label(parent, column, QString(), 11, false, tone, name);
    l->setMaximumWidth(HINT_WRAP);
    set_wrapped_text(l, text);
    return l;
}

QPushButton *full_width_button(QWidget *parent, QVBoxLayout *column, const QString &text, const char *name,
                               int height) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedHeight(height);
    // Expanding horizontally makes every such button span the full column.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(b);
    return b;
}

QPushButton *cancel_button(QDialog *win, QWidget *parent, QVBoxLayout *column, const char *name) {
    const ThemeColors &c = theme();
    auto *b = full_width_button(parent, column, korvi::tr("btn_cancel"), name, 34);
    ui::paint_button(b, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED);
    // The connection's context is `win`, so it ends with the window.
    QObject::connect(b, &QPushButton::clicked, win, guarded([win] { win->close(); }));
    return b;
}

QLabel *caption(QWidget *parent, QVBoxLayout *column, const char *key) {
    auto *l = new QLabel(korvi::tr(key), parent);
    l->setFont(ui_font(12));
    set_tone(l, "muted");
    column->addWidget(l);
    return l;
}

}  // namespace

// The entry stretches while the 72 px toggle stays fixed. The toggle reads the entry's current
// echo mode to decide both the new mode and its own label, so the two cannot drift apart.
QLineEdit *_make_password_entry(QWidget *parent, QVBoxLayout *column, const QString &placeholder, int height,
                                int above, int below) {
    const ThemeColors &c = theme();
    column->addSpacing(above);
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto *entry = new QLineEdit(row);
    entry->setPlaceholderText(placeholder);
    entry->setFixedHeight(height);
    entry->setEchoMode(QLineEdit::Password);
    entry->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    h->addWidget(entry, 1);
    auto *toggle = new QPushButton(korvi::tr("pw_show"), row);
    toggle->setObjectName("pw_toggle_btn");
    toggle->setFixedSize(72, height);
    ui::paint_button(toggle, c.CARD_BG, c.HOVER_SOFT, c.TEXT_MUTED, c.CARD_BORDER, 8, 11);
    toggle->setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field
    // The entry is the connection's context, so clicks stop being handled once it is destroyed.
    QObject::connect(toggle, &QPushButton::clicked, entry, guarded([entry, toggle] {
                         const bool masked = entry->echoMode() == QLineEdit::Password;
                         entry->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
                         toggle->setText(korvi::tr(masked ? "pw_hide" : "pw_show"));
                     }));
    h->addWidget(toggle);
    column->addWidget(row);
    column->addSpacing(below);
    return entry;
}

CloudAccountWindow::CloudAccountWindow(const WindowContext &ctx, BackgroundCalls &calls, SignedInFn on_signed_in,
                                       QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_calls(calls), m_on_signed_in(std::move(on_signed_in)) {
    // Closing deletes the window, which is why the background callbacks hold a `QPointer` to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("cloud_account_window");
    setWindowTitle(korvi::tr("sign_in_title"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(0);
    // A stored session picks the account view. It counts as synced only when cloud mode is on and
    // a token is stored too. With no session, both sign-in pages are built and the login page is
    // shown.
    if (auto session = load_cloud_session()) {
        build_account_view(QString::fromStdString(session->email), session->cloud_mode && !session->token.empty());
    } else {
        build_sign_in(column);
        show_login_form();
    }
    // No Enter binding: a dialog would otherwise press its first button
    // (even the Show toggle) when Enter is typed in a field.
    for (auto *b : findChildren<QPushButton *>()) b->setAutoDefault(false);
    fit_height();
}

void CloudAccountWindow::fit_height() {
    // 380 x 360 as designed; longer (Myanmar) texts make it taller, never narrower.
    setFixedWidth(380);
    // Activating first makes the size queries below reflect the widgets just added.
    layout()->activate();
    // Takes the largest of three measures. For example, a height-for-width of 410 gives a height
    // of 410, and if all three stay under 360 the height stays 360.
    const int wanted = std::max({layout()->totalHeightForWidth(380), layout()->totalMinimumSize().height(),
                                 layout()->totalSizeHint().height()});
    setFixedHeight(std::max(360, wanted));
}

void CloudAccountWindow::build_account_view(const QString &email, bool cloud_mode) {
    const ThemeColors &c = theme();
    // The constructor has already installed the column as this window's layout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    m_heading = add_label(this, column, korvi::tr("account_title"), 16, true, "dark", "account_heading");
    column->addSpacing(6);
    QLabel *who = add_label(this, column, korvi::tr("signed_in_as", {{"email", email}}), 13, false, "blue",
                            "account_email");
    who->setWordWrap(true);
    column->addSpacing(8);
    m_hint = add_wrapped(this, column, korvi::tr(cloud_mode ? "account_synced_hint" : "account_not_synced_hint"),
                         "muted", "account_hint");
    column->addSpacing(16);
    // Sync closes first and then emits; sign-out emits first and then closes. Deletion under
    // `WA_DeleteOnClose` is deferred, so both signals still reach their receivers.
    if (!cloud_mode) {
        auto *sync = full_width_button(this, column, korvi::tr("act_sync_to_cloud"), "account_sync_btn", 34);
        ui::paint_button(sync, QStringLiteral("#b45309"), QStringLiteral("#92400e"), QStringLiteral("#ffffff"));
        connect(sync, &QPushButton::clicked, this, guarded([this] {
                    close();
                    Q_EMIT sync_requested();
                }));
        column->addSpacing(8);
    }
    auto *sign_out = full_width_button(this, column, korvi::tr("btn_sign_out"), "account_sign_out_btn", 34);
    ui::paint_button(sign_out, QStringLiteral("transparent"), c.DANGER_SOFT, c.RED, QStringLiteral("#f3b7b1"));
    connect(sign_out, &QPushButton::clicked, this, guarded([this] {
                Q_EMIT sign_out_requested();
                close();
            }));
    column->addSpacing(8);
    cancel_button(this, this, column, "account_cancel_btn");
    column->addStretch(1);
}

void CloudAccountWindow::build_sign_in(QVBoxLayout *column) {
    // Heading, hint and error start empty; `show_login_form` and `show_change_password_form` fill
    // them. The single error label serves both pages.
    m_heading = add_label(this, column, QString(), 16, true, "dark", "account_heading");
    column->addSpacing(4);
    m_hint = add_wrapped(this, column, QString(), "muted", "account_hint");
    column->addSpacing(6);
    m_error = add_wrapped(this, column, QString(), "red", "sign_in_error");
    column->addSpacing(6);
    // Page order matters: `setCurrentIndex` uses 0 for the login page and 1 for the
    // change-password page.
    m_forms = new QStackedWidget(this);
    m_forms->addWidget(build_login_form());
    m_forms->addWidget(build_change_password_form());
    column->addWidget(m_forms);
    column->addStretch(1);
}

QWidget *CloudAccountWindow::build_login_form() {
    const ThemeColors &c = theme();
    auto *form = new QWidget(this);
    form->setObjectName("login_form");
    auto *l = new QVBoxLayout(form);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    caption(form, l, "sign_in_email");
    l->addSpacing(2);
    m_email_entry = new QLineEdit(form);
    m_email_entry->setObjectName("sign_in_email_entry");
    m_email_entry->setPlaceholderText(korvi::tr("sign_in_email_ph"));
    m_email_entry->setFixedHeight(34);
    l->addWidget(m_email_entry);
    l->addSpacing(10);
    caption(form, l, "sign_in_password");
    m_password_entry = _make_password_entry(form, l, korvi::tr("sign_in_password_ph"));
    m_password_entry->setObjectName("sign_in_password_entry");
    auto *login = full_width_button(form, l, korvi::tr("btn_login"), "login_btn", 36);
    ui::paint_button(login, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"));
    connect(login, &QPushButton::clicked, this, guarded([this] { do_login(); }));
    l->addSpacing(8);
    cancel_button(this, form, l, "login_cancel_btn");
    return form;
}

QWidget *CloudAccountWindow::build_change_password_form() {
    const ThemeColors &c = theme();
    auto *form = new QWidget(this);
    form->setObjectName("change_password_form");
    auto *l = new QVBoxLayout(form);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    caption(form, l, "change_pw_new");
    // Only 8 px below rather than the default 12, so the confirm caption sits closer.
    m_new_password = _make_password_entry(form, l, QString(), 34, 2, 8);
    m_new_password->setObjectName("new_password_entry");
    caption(form, l, "change_pw_confirm");
    m_confirm_password = _make_password_entry(form, l);
    m_confirm_password->setObjectName("confirm_password_entry");
    auto *save = full_width_button(form, l, korvi::tr("btn_save_password"), "save_password_btn", 36);
    ui::paint_button(save, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"));
    connect(save, &QPushButton::clicked, this, guarded([this] { do_change_password(); }));
    l->addSpacing(8);
    cancel_button(this, form, l, "change_password_cancel_btn");
    return form;
}

// Resets the texts and the page but keeps whatever the fields hold. The constructor calls
// `fit_height` after this.
void CloudAccountWindow::show_login_form() {
    m_heading->setText(korvi::tr("sign_in_title"));
    set_wrapped_text(m_hint, korvi::tr("sign_in_hint"));
    m_error->clear();
    m_forms->setCurrentIndex(0);
    // The window's own focus (bringing it to the front) lands here too.
    setFocusProxy(m_email_entry);
    m_email_entry->setFocus();
}

void CloudAccountWindow::show_change_password_form() {
    m_heading->setText(korvi::tr("change_pw_title"));
    set_wrapped_text(m_hint, korvi::tr("change_pw_hint"));
    m_error->clear();
    // The login password survives only in `m_password`, kept as the current password for the
    // change.
    m_password_entry->clear();
    m_forms->setCurrentIndex(1);
    // The change hint may be longer, so the height is recomputed.
    fit_height();
    setFocusProxy(m_new_password);
    m_new_password->setFocus();
}

// The buttons stay enabled; `m_busy` alone makes `do_login` and `do_change_password` return early.
void CloudAccountWindow::set_busy(bool busy) {
    m_busy = busy;
    if (busy) setCursor(Qt::BusyCursor);
    else unsetCursor();
}

void CloudAccountWindow::show_error(const QString &text) {
    set_wrapped_text(m_error, text);
    fit_height();
}

void CloudAccountWindow::do_login() {
    // Ignores presses while a request is running.
    if (m_busy) return;
    const QString email = m_email_entry->text().trimmed();
    const QString password = m_password_entry->text();  // sent as typed, blanks included
    // The email is trimmed, so one typed only as blanks counts as empty and gets the fields error.
    if (email.isEmpty() || password.isEmpty()) {
        show_error(korvi::tr("err_sign_in_fields"));
        return;
    }
    show_error(QString());
    set_busy(true);
    QPointer<CloudAccountWindow> self(this);
    // The worker captures plain `std::string` copies and touches no widget or member.
    m_calls.start([e = email.toStdString(), p = password.toStdString()]() -> std::any { return cloud_login(e, p); },
                  [self, email, password, on_signed_in = m_on_signed_in](std::any result, std::exception_ptr error) {
                      const CloudReply reply = reply_of(result, error);
                      if (self) {
                          self->login_done(reply, email, password);
                          return;
                      }
                      // Closed meanwhile: a plain success still signs in;
                      // a failure or a forced change is dropped.
                      const QString token = token_of(reply);
                      if (token.isEmpty() || must_change_password(reply)) return;
                      // Lowercased, as `login_done` does for the open window.
                      const QString who = email.toLower();
                      // The callback runs only if the session was actually saved.
                      if (save_signed_in_session(who, token).isEmpty() && on_signed_in) on_signed_in(who);
                  });
}

void CloudAccountWindow::login_done(const CloudReply &reply, const QString &email, const QString &password) {
    set_busy(false);
    if (!reply.ok) {
        show_error(failure_text(reply, "err_sign_in_failed"));
        return;
    }
    const QString token = token_of(reply);
    if (token.isEmpty()) {
        // The service answered ok but sent no usable token.
        show_error(korvi::tr("err_sign_in_failed", {{"err", QStringLiteral("no token")}}));
        return;
    }
    // Kept for `finish_signed_in`, or for the forced change that follows. The email is stored
    // lowercased.
    m_token = token;
    m_email = email.toLower();
    m_password = password;
    if (must_change_password(reply)) show_change_password_form();
    else finish_signed_in();
}

void CloudAccountWindow::do_change_password() {
    if (m_busy) return;
    const QString fresh = m_new_password->text();
    // Length is checked before the match. For example, `abc12` is 5 code points and gets
    // `err_pw_short` even if the confirmation matches.
    if (fresh.toUcs4().size() < MIN_PASSWORD_LENGTH) {
        show_error(korvi::tr("err_pw_short"));
        return;
    }
    if (m_confirm_password->text() != fresh) {
        show_error(korvi::tr("err_pw_mismatch"));
        return;
    }
    show_error(QString());
    set_busy(true);
    // Pairs the change reply with the token to keep, so the UI thread gets both from one result.
    struct Outcome {
        CloudReply change;
        QString token;
    };
    QPointer<CloudAccountWindow> self(this);
    m_calls.start(
        [email = m_email.toStdString(), token = m_token, current = m_password.toStdString(),
         fresh = fresh.toStdString()]() -> std::any {
            // The first token is kept unless the second login below gives a fresh one.
            Outcome out{cloud_change_password(token.toStdString(), current, fresh), token};
            if (out.change.ok) {
                // The new password's own token replaces the first one when
                // this second login works; otherwise the first one serves.
                const QString second = token_of(cloud_login(email, fresh));
                if (!second.isEmpty()) out.token = second;
            }
            return out;
        },
        [self, token = m_token](std::any result, std::exception_ptr error) {
            // Unlike a closed login, nothing is saved here.
            if (!self) return;  // closed: the sign-in is abandoned
            if (error) {
                // A thrown error becomes a failed reply. The token passed along goes unused,
                // because a failure returns before it is read.
                self->change_password_done({false, error_message(error).toStdString()}, token);
                return;
            }
            auto out = std::any_cast<Outcome>(std::move(result));
            self->change_password_done(out.change, out.token);
        });
}

// On failure the window stays on the change page with the error, and `m_token` is left as it was.
void CloudAccountWindow::change_password_done(const CloudReply &reply, const QString &token) {
    set_busy(false);
    if (!reply.ok) {
        show_error(failure_text(reply, "err_change_pw_failed"));
        return;
    }
    m_token = token;
    finish_signed_in();
}

void CloudAccountWindow::finish_signed_in() {
    // On a save failure the window stays open with the error, keeping the token and email for
    // another attempt.
    const QString failure = save_signed_in_session(m_email, m_token);
    if (!failure.isEmpty()) {
        show_error(korvi::tr("err_sign_in_failed", {{"err", failure}}));
        set_busy(false);
        return;
    }
    // Cleared once no forced change can need it any more.
    m_password.clear();
    if (m_on_signed_in) m_on_signed_in(m_email);
    close();
}

}  // namespace korvi
