#pragma once
// KorviWallet: the one top-level window and the owner of every other. It
// composes the sections of ui/main and keeps the flows that cross them: the
// full refresh, the menus, delete and undo, rebuilds, geometry, the PIN gate.

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

#include "app/task_runner.h"
#include "app/window_context.h"
#include "ui/main/ledger_view.h"
#include "ui/main/sections.h"
#include "ui/side_window_host.h"

namespace korvi {

class BackgroundCalls;
struct DashboardSnapshotRecord;
class ToastHost;

class KorviWallet : public QMainWindow {
    Q_OBJECT
    friend class SideWindowHost;  // opens the side windows over the sections and the refresh
public:
    explicit KorviWallet(QWidget *parent = nullptr);
    ~KorviWallet() override;

    const WindowContext &context() const { return *m_ctx; }  // handed to sections and side windows
    TaskRunner &runner() { return *m_runner; }

    QString restore_geometry() const;  // the saved frame as it will be restored
    QString current_geometry_text() const;
    void close_without_saving();  // from the PIN lock: no geometry is saved
    void toggle_dark_mode();
    void toggle_density_mode();
    void toggle_language();
    QString language() const { return m_app_lang; }
    void refresh_branding();  // the title and the header's version badge

    // One read, each section handed its part (cloud: a snapshot fetched on a worker).
    void refresh_all(TxFilter filter = {});
    void apply_dashboard_snapshot(const std::optional<DashboardSnapshotRecord> &snapshot);
    // Runs `mutate_fn` and fetches a snapshot on a worker, paints it, then `on_ui_done`.
    bool cloud_mutate_then_refresh(std::function<void()> mutate_fn, std::optional<QString> busy_message = std::nullopt,
                                   QList<QWidget *> busy_widgets = {}, std::function<void()> on_ui_done = {},
                                   std::optional<QString> error_title = std::nullopt);
    // The given wallet list, else the store's (local) or the last known (cloud).
    void refresh_wallet_menus(std::optional<std::vector<std::string>> wallets = std::nullopt);
    const LedgerView &view() const { return m_view; }  // what the last refresh read

    void start_edit(std::optional<std::int64_t> tid = std::nullopt);  // none: the list's one selected row
    void on_delete(bool from_key = false);
    void undo_delete();
    void check_budget_alerts();
    void show_toast(const QString &text, std::function<void()> undo_action = {}, int ms = 2600);
    PinLockWindow *lock_window() const;
    SideWindowHost &windows() { return *m_windows; }  // every side window opens here

    // ---- Cloud account and sync (main_window_cloud.cpp)
    void export_cloud_sync();
    // Offers the first upload while signed in but local; otherwise nothing.
    void trigger_sync_to_cloud();
    void refresh_from_cloud();  // a busy task; nothing outside cloud mode or while busy
    void sign_out_cloud();      // local data at once; no request
    // The header's status row, both account buttons and the title.
    void refresh_cloud_auth_header();
    // The actions panel's sync button and the not-synced banner.
    void refresh_cloud_sync_controls();
    // The warning after a dead session, once per cleared session.
    void maybe_warn_session_expired();
    // The account window's sign-in is saved: header, toast, then the decision.
    void finish_cloud_sign_in(const QString &email);
    BackgroundCalls &background_calls();  // sign-in, status and upload threads

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_ui();
    void rebuild_ui();
    void build_header();  // each builds its section into the column and connects it
    void build_form();
    void build_actions_panel();
    void connect_list_sections();
    void save_geometry();
    void refresh_all_sync(TxFilter filter = {});
    void refresh_category_menus(std::optional<std::vector<std::string>> income = std::nullopt,
                                std::optional<std::vector<std::string>> expense = std::nullopt);
    void refresh_transaction_list_only(std::optional<TxFilter> filter = std::nullopt);
    bool list_in_step() const;
    void write_entry(const std::function<void()> &write, const QString &toast);
    void check_pin_and_show();
    void show_main_now();
    void maybe_show_onboarding();
    // ---- Cloud account and sync (main_window_cloud.cpp)
    void build_cloud_controls();  // the not-synced banner and the header's cloud signals
    void connect_cloud_actions();
    void post_login_migrate_flow();
    void prompt_migrate_upload();
    void run_cloud_migrate();
    void schedule_session_expired_check();

    TaskRunner *m_runner;
    ToastHost *m_toasts;
    std::unique_ptr<WindowContext> m_ctx;
    Sections m_ui;
    SideWindows m_side;
    SideWindowHost *m_windows;
    QString m_app_lang;
    int m_overview_year = 0;
    bool m_closing = false;
    LedgerView m_view;
    BackgroundCalls *m_calls = nullptr;  // owned as a child; joins its threads
    bool m_cloud_call_running = false;   // the status request or the upload
};

}  // namespace korvi
