// The main window's cloud flows: the status row and the sync controls, the
// decision after a sign-in, the first upload, the refresh from the cloud,
// signing out and the warning after a dead session.
#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

#include <exception>

#include "app/background_calls.h"
#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/strings.h"
#include "cloud/cloud_api.h"
#include "cloud/session.h"
#include "cloud/tx_cache.h"
#include "store/sync_export.h"
#include "ui/main/actions_panel.h"
#include "ui/main/cloud_export.h"
#include "ui/main/dashboard_snapshot.h"
#include "ui/main/header.h"
#include "ui/main/not_synced_banner.h"
#include "ui/main_window.h"

namespace korvi {

namespace {

// The title key shared by every failure dialog in these flows: the status request, the upload, the
// local count read and the cloud refresh.
const char *const SYNC_FAILED_TITLE = "migrate_failed_title";

// The outcome of a status request or an upload; an error raised on the
// thread is a failure with its message.
CloudReply reply_of(const std::any &result, std::exception_ptr error) {
    // An exception raised on the thread outranks any result: the reply is not ok and carries the
    // exception's message as its detail. Otherwise the result must hold a CloudReply, or
    // std::any_cast throws std::bad_any_cast.
    if (error) return {false, error_message(error).toStdString()};
    return std::any_cast<CloudReply>(result);
}

// A detail equal to NETWORK_FAILURE becomes the translated network error. Any other detail is
// shown as it stands, so text from the reply reaches the dialog unchanged.
QString sync_failure_text(const CloudReply &reply) {
    const std::string detail = reply.detail();
    return detail == NETWORK_FAILURE ? korvi::tr("err_sign_in_network") : QString::fromStdString(detail);
}

// Reads one count from the upload's imported object. A member that is absent or not a number reads
// as 0, so a partial reply still fills every placeholder of the summary message.
std::int64_t count_in(const Json &imported, const char *member) {
    auto it = imported.find(member);
    return it != imported.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

}  // namespace

// Created on first use with this window as its Qt parent. Later calls get the same instance, which
// lives as long as the window.
BackgroundCalls &KorviWallet::background_calls() {
    if (!m_calls) m_calls = new BackgroundCalls(this);
    return *m_calls;
}

void KorviWallet::build_cloud_controls() {
    // After every cloud task, wherever it was started (main window, side
    // windows, reports): a dead session found by it is reported once.
    m_runner->set_after_task([self = QPointer<KorviWallet>(this)] {
        if (self) self->schedule_session_expired_check();
    });
    // The banner is created here, placed in the header and kept in m_ui so the refresh methods
    // below can reach it. Each of them checks it for null before use.
    auto *banner = new NotSyncedBanner;
    m_ui.not_synced_banner = banner;
    m_ui.header->insert_below_banner(banner);
    // The banner's sync signal and the header's sync signal both lead to trigger_sync_to_cloud.
    // That method drops a press while a cloud call runs.
    connect(banner, &NotSyncedBanner::sync_requested, this, guarded([this] { trigger_sync_to_cloud(); }));
    connect(m_ui.header, &Header::account_requested, m_windows, &SideWindowHost::show_cloud_sign_in);
    connect(m_ui.header, &Header::refresh_from_cloud_requested, this, guarded([this] { refresh_from_cloud(); }));
    connect(m_ui.header, &Header::sync_requested, this, guarded([this] { trigger_sync_to_cloud(); }));
    connect(m_ui.header, &Header::sign_out_requested, this, guarded([this] { sign_out_cloud(); }));
}

void KorviWallet::connect_cloud_actions() {
    // The actions panel's cloud buttons reach the same flows as the header's: export, the sign-in
    // window on the side window host, and the sync trigger.
    connect(m_ui.actions, &ActionsPanel::cloud_export_requested, this, guarded([this] { export_cloud_sync(); }));
    connect(m_ui.actions, &ActionsPanel::account_requested, m_windows, &SideWindowHost::show_cloud_sign_in);
    connect(m_ui.actions, &ActionsPanel::sync_requested, this, guarded([this] { trigger_sync_to_cloud(); }));
}

// The ::korvi:: qualification makes this call the free function of the same name; an unqualified
// call would find this member instead.
void KorviWallet::export_cloud_sync() { ::korvi::export_cloud_sync(*m_ctx); }

void KorviWallet::refresh_cloud_auth_header() {
    if (m_ui.header) m_ui.header->refresh_cloud_auth_header();
    const bool has_session = load_cloud_session().has_value();
    // The saved session is read again on each call rather than cached. The panel is told whether a
    // session exists and whether it is signed in but still local, and then the title is rebuilt.
    if (m_ui.actions) m_ui.actions->follow_cloud_session(has_session, has_session && !is_cloud_mode());
    refresh_branding();
}

void KorviWallet::refresh_cloud_sync_controls() {
    const bool has_session = load_cloud_session().has_value();
    // Signed in but local is the banner's deciding state. For example, a saved session with cloud
    // mode off passes true, while no session, or a session in cloud mode, passes false.
    const bool signed_in_local = has_session && !is_cloud_mode();
    if (m_ui.actions) m_ui.actions->follow_cloud_session(has_session, signed_in_local);
    if (m_ui.not_synced_banner) m_ui.not_synced_banner->follow(signed_in_local);
}

void KorviWallet::finish_cloud_sign_in(const QString &email) {
    // Clearing an earlier dismissal lets the banner show again for this new session.
    if (m_ui.not_synced_banner) m_ui.not_synced_banner->reset_dismissed();
    refresh_cloud_auth_header();
    refresh_cloud_sync_controls();
    show_toast(korvi::tr("toast_signed_in", {{"email", email}}));
    // The status request waits 80 ms on this window's timer, so the header and toast updates above
    // are queued before it starts.
    QTimer::singleShot(80, this, guarded([this] { post_login_migrate_flow(); }));
}

void KorviWallet::post_login_migrate_flow() {
    const auto session = load_cloud_session();
    // Without a saved session there is no token to ask with, so no request is sent.
    if (!session) return;
    // Set before the request starts so that trigger_sync_to_cloud ignores presses until the reply
    // callback clears it.
    m_cloud_call_running = true;
    QPointer<KorviWallet> self(this);
    // The token is captured by value for the worker. The reply callback holds only a QPointer and
    // returns at once if the window was destroyed meanwhile.
    background_calls().start([token = session->token]() -> std::any { return cloud_migrate_status(token); },
                             [self](std::any result, std::exception_ptr error) {
                                 if (!self) return;
                                 // Cleared before any branch, so every outcome, failure included,
                                 // frees the trigger again.
                                 self->m_cloud_call_running = false;
                                 const CloudReply reply = reply_of(result, error);
                                 if (!reply.ok) {
                                     dialogs().error(self, korvi::tr(SYNC_FAILED_TITLE), sync_failure_text(reply));
                                     // A dead session was dropped by the request itself.
                                     self->refresh_cloud_auth_header();
                                     self->refresh_cloud_sync_controls();
                                     return;
                                 }
                                 // Only a JSON boolean true under has_migrated in an object reply
                                 // counts. A missing member, another type or a non-object reply
                                 // falls through to the upload prompt.
                                 const auto it = reply.data.is_object() ? reply.data.find("has_migrated")
                                                                        : reply.data.end();
                                 if (it != reply.data.end() && it->is_boolean() && it->get<bool>()) {
                                     // The account already holds migrated data, so the app
                                     // switches to cloud mode and rereads with the current filter
                                     // instead of offering an upload.
                                     set_cloud_mode(true);
                                     if (self->m_ui.not_synced_banner) self->m_ui.not_synced_banner->reset_dismissed();
                                     self->refresh_cloud_auth_header();
                                     self->refresh_cloud_sync_controls();
                                     self->refresh_all(self->m_view.filter);
                                     self->show_toast(korvi::tr("toast_cloud_synced"));
                                     return;
                                 }
                                 self->prompt_migrate_upload();
                             });
}

void KorviWallet::prompt_migrate_upload() {
    // In cloud mode there is nothing to upload, so no prompt appears.
    if (is_cloud_mode()) return;
    LocalSyncCounts counts;
    // If the count read fails, the error is shown and the mode and controls are left as they were.
    try {
        counts = get_local_sync_counts();
    } catch (const std::exception &e) {
        dialogs().error(this, korvi::tr(SYNC_FAILED_TITLE), QString::fromUtf8(e.what()));
        return;
    }
    // The local counts fill the prompt's placeholders, so the user sees how many records of each
    // kind the upload covers.
    const bool upload = dialogs().ask_yes_no(this, korvi::tr("migrate_prompt_title"),
                                             korvi::tr("migrate_prompt_msg", {{"wallets", counts.wallets},
                                                                              {"categories", counts.categories},
                                                                              {"transactions", counts.transactions},
                                                                              {"debts", counts.debts},
                                                                              {"budgets", counts.budgets}}));
    if (upload) {
        run_cloud_migrate();
        return;
    }
    // Declining keeps the session but stays local. The banner's dismissal is reset so the banner
    // can remind the user later.
    set_cloud_mode(false);
    if (m_ui.not_synced_banner) m_ui.not_synced_banner->reset_dismissed();
    refresh_cloud_auth_header();
    refresh_cloud_sync_controls();
    show_toast(korvi::tr("toast_signed_in_local"));
}

void KorviWallet::trigger_sync_to_cloud() {
    // One status request or upload at a time: a second press while one runs
    // must not send the ledger twice.
    if (m_cloud_call_running) return;
    // Only a saved session with cloud mode off leads to the prompt. When signed out or already in
    // cloud mode, nothing happens.
    if (load_cloud_session() && !is_cloud_mode()) prompt_migrate_upload();
}

void KorviWallet::run_cloud_migrate() {
    const auto session = load_cloud_session();
    // The flag check also stops a direct call from starting a second upload while one is out.
    if (!session || m_cloud_call_running) return;
    if (is_cloud_mode()) set_cloud_mode(false);  // the document comes from local data
    m_cloud_call_running = true;
    QPointer<KorviWallet> self(this);
    background_calls().start(
        [token = session->token]() -> std::any { return cloud_migrate_upload(token); },
        [self](std::any result, std::exception_ptr error) {
            if (!self) return;
            self->m_cloud_call_running = false;
            const CloudReply reply = reply_of(result, error);
            NotSyncedBanner *banner = self->m_ui.not_synced_banner;
            // After a failure the app stays in local mode and the banner may show again, which
            // leaves the banner as the way to retry.
            if (!reply.ok) {
                dialogs().error(self, korvi::tr(SYNC_FAILED_TITLE), sync_failure_text(reply));
                set_cloud_mode(false);
                if (banner) banner->reset_dismissed();
                self->refresh_cloud_auth_header();
                self->refresh_cloud_sync_controls();
                return;
            }
            // On success the app is in cloud mode and the banner is dismissed. The ledger is
            // reread with the current filter before the summary dialog opens.
            set_cloud_mode(true);
            if (banner) banner->dismiss();
            self->refresh_cloud_auth_header();
            self->refresh_cloud_sync_controls();
            self->refresh_all(self->m_view.filter);
            self->show_toast(korvi::tr("toast_migrate_ok"));
            // The summary needs an imported object; without one, the toast is the only
            // confirmation. For example, imported {"wallets":2} shows 2 wallets and 0 for every
            // other kind.
            const auto it = reply.data.is_object() ? reply.data.find("imported") : reply.data.end();
            if (it == reply.data.end() || !it->is_object()) return;
            const Json &n = *it;
            dialogs().info(self, korvi::tr("migrate_ok_title"),
                           korvi::tr("migrate_ok_msg", {{"wallets", count_in(n, "wallets")},
                                                        {"categories", count_in(n, "categories")},
                                                        {"transactions", count_in(n, "transactions")},
                                                        {"debts", count_in(n, "debts")},
                                                        {"budgets", count_in(n, "budgets")},
                                                        {"settings", count_in(n, "settings")}}));
        });
}

void KorviWallet::refresh_from_cloud() {
    // Runs only in cloud mode and while the runner has no cloud task going, so repeated presses do
    // not stack fetches.
    if (!is_cloud_mode() || m_runner->cloud_task_busy()) return;
    clear_cloud_tx_cache();
    // The view's filter is used only while has_filter is set; otherwise a default-constructed
    // TxFilter goes to the fetch.
    const TxFilter args = m_view.has_filter ? m_view.filter : TxFilter{};
    QList<QWidget *> widgets;
    // Header buttons are matched by their label text: the literal "Refresh", a second literal, or
    // the translated btn_refresh_cloud. The matches are passed to the runner as busy widgets. With
    // no header or cloud area, the list stays empty.
    if (QWidget *area = m_ui.header ? m_ui.header->cloud_area() : nullptr) {
        for (auto *b : area->findChildren<QAbstractButton *>()) {
            const QString t = b->text();
            if (t.contains("Refresh") || t.contains(QStringLiteral("ပြန်ဖတ်")) || t == korvi::tr("btn_refresh_cloud"))
                widgets << b;
        }
    }
    QPointer<KorviWallet> self(this);
    m_runner->run_cloud_task(
        [args]() -> std::any { return fetch_dashboard_snapshot(args); },
        [self](std::any r) {
            if (!self) return;
            // The result must hold a DashboardSnapshotRecord. It is moved into the optional that
            // apply_dashboard_snapshot takes.
            self->apply_dashboard_snapshot(std::any_cast<DashboardSnapshotRecord>(std::move(r)));
            // If the fetch found a dead session, the expiry warning replaces the success toast.
            if (session_expired_notice_pending()) self->maybe_warn_session_expired();
            else self->show_toast(korvi::tr("toast_cloud_refreshed"));
        },
        [self](std::exception_ptr e) {
            if (!self) return;
            // A failure that came with a dead session gets the expiry warning instead of the
            // generic error dialog.
            if (session_expired_notice_pending()) {
                self->maybe_warn_session_expired();
                return;
            }
            dialogs().error(self, korvi::tr(SYNC_FAILED_TITLE), korvi::tr("err_cloud_task", {{"err", error_message(e)}}));
        },
        korvi::tr("busy_refreshing"), widgets);
}

void KorviWallet::sign_out_cloud() {
    // Only local state changes; no request is sent. The full refresh then goes through
    // refresh_all_sync with the current filter, or none.
    clear_cloud_session();
    if (m_ui.not_synced_banner) m_ui.not_synced_banner->reset_dismissed();
    refresh_cloud_auth_header();
    refresh_cloud_sync_controls();
    refresh_all_sync(m_view.has_filter ? m_view.filter : TxFilter{});
    show_toast(korvi::tr("toast_signed_out"));
}

void KorviWallet::schedule_session_expired_check() {
    // Called after every cloud task through the runner's hook, and returns at once unless a notice
    // is pending.
    if (!session_expired_notice_pending()) return;
    QPointer<KorviWallet> self(this);
    // A zero timeout opens the warning from the event loop, after the finished task's callbacks,
    // not inside the runner's after-task hook.
    QTimer::singleShot(0, this, guarded([self] {
                           if (self) self->maybe_warn_session_expired();
                       }));
}

void KorviWallet::maybe_warn_session_expired() {
    // The pending notice is consumed here, so when several tasks meet the same dead session, only
    // the first call goes on to warn.
    if (!consume_session_expired_notice()) return;
    // The refreshes and the dialog are each wrapped so that an exception from either still lets
    // the signed-out toast show.
    try {
        refresh_cloud_auth_header();
        refresh_cloud_sync_controls();
    } catch (...) {
    }
    try {
        dialogs().warning(this, QStringLiteral("Sign in (Paid)"), korvi::tr("err_cloud_session_expired"));
    } catch (...) {
    }
    show_toast(korvi::tr("toast_signed_out"));
}

}  // namespace korvi
