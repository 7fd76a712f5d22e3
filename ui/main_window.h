#pragma once
// KorviWallet: the program's one top-level window and the owner of every
// other window. It composes the sections of ui/main (each a widget class of
// its own) and keeps the flows that cross them: the full refresh, the menus
// handed to each section, delete and undo, rebuilds, geometry, the PIN gate.

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/task_runner.h"
#include "app/window_context.h"
#include "store/metrics.h"
#include "store/records.h"

class QScrollArea;
class QVBoxLayout;

namespace korvi {

class ActionsPanel;
class Dashboard;
struct DashboardSnapshotRecord;
class ExchangeRatesWindow;
class FilterBar;
class Footer;
class Header;
class PinLockWindow;
class PinSettingsWindow;
class ToastHost;
class TransactionForm;
class TransactionList;
class WindowContext;

QString main_window_title();  // "Korvi Wallet  v6.0.6 · Pelorin"

// "{w}x{h}+{x}+{y}" clamped to the screen, or "1100x900" for anything
// malformed. Pure, for the window and its tests.
QString restore_geometry_text(const QString &saved, int screen_w, int screen_h);

class KorviWallet : public QMainWindow {
    Q_OBJECT
public:
    explicit KorviWallet(QWidget *parent = nullptr);
    ~KorviWallet() override;

    // What the sections and side windows are handed.
    const WindowContext &context() const { return *m_ctx; }
    TaskRunner &runner() { return *m_runner; }

    // Frame: the saved geometry as it will be restored, and as it stands now.
    QString restore_geometry() const;
    QString current_geometry_text() const;
    // Ends the program from the PIN lock window: no geometry is saved.
    void close_without_saving();
    void toggle_dark_mode();
    void toggle_density_mode();
    void toggle_language();
    QString language() const { return m_app_lang; }
    // The window title and the header's version badge.
    void refresh_branding();

    // The full refresh: one read, each section handed its part (cloud mode:
    // one snapshot fetched on a worker, painted by apply_dashboard_snapshot).
    void refresh_all(TxFilter filter = {});
    void apply_dashboard_snapshot(const std::optional<DashboardSnapshotRecord> &snapshot);
    // Runs `mutate_fn` and fetches a snapshot on a worker, paints it, then `on_ui_done`.
    bool cloud_mutate_then_refresh(std::function<void()> mutate_fn, std::optional<QString> busy_message = std::nullopt,
                                   QList<QWidget *> busy_widgets = {}, std::function<void()> on_ui_done = {},
                                   std::optional<QString> error_title = std::nullopt);
    // The wallet list handed to the form, the filter bar and the tiles: the
    // given one, else the store's (local) or the last known (cloud).
    void refresh_wallet_menus(std::optional<std::vector<std::string>> wallets = std::nullopt);
    // The rows of the last full refresh and the filter the list shows.
    const std::optional<std::vector<TransactionRow>> &cached_rows() const { return m_all_tx_rows; }
    const TxFilter &last_filter() const { return m_last_filter; }

    // Flows that cross sections.
    void start_edit(std::optional<std::int64_t> tid = std::nullopt);  // none: the list's one selected row
    void on_delete(bool from_key = false);
    void undo_delete();
    void check_budget_alerts();
    void show_toast(const QString &text, std::function<void()> undo_action = {}, int ms = 2600);

    // Side windows and the PIN gate.
    void show_exchange_rate_settings();
    void show_pin_settings();
    PinLockWindow *lock_window() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_ui();
    void rebuild_ui();
    void build_header();  // each builds its section into the column and connects it
    void build_form();
    void build_actions_panel();
    void build_footer();
    void connect_list_sections();
    void apply_density_mode();
    void on_app_close();
    void save_geometry();
    void refresh_all_sync(TxFilter filter = {});
    void refresh_category_menus(std::optional<std::vector<std::string>> income_cats = std::nullopt,
                                std::optional<std::vector<std::string>> expense_cats = std::nullopt);
    // The cached rows handed to the list under `filter` (else the last one);
    // with no rows read yet, a full refresh instead.
    void refresh_transaction_list_only(std::optional<TxFilter> filter = std::nullopt);
    // The form's checked entry: written now (local) or on a worker (cloud),
    // then the toast, the form back to adding, the refresh, the alerts.
    void write_entry(const std::function<void()> &write, const QString &toast);
    void hide_toast();
    void refresh_cloud_sync_controls();  // the sync controls, once the account window exists
    void check_pin_and_show();
    void show_main_now();
    void maybe_show_onboarding();
    void report_callback_exception(std::exception_ptr error);

    TaskRunner *m_runner;
    ToastHost *m_toasts;
    std::unique_ptr<WindowContext> m_ctx;
    // The scroll area, its column and the sections of the current build.
    QPointer<QScrollArea> m_scrollable;
    QPointer<QVBoxLayout> m_column;
    QPointer<Header> m_header;
    QPointer<Dashboard> m_dashboard;
    QPointer<TransactionForm> m_form;
    QPointer<FilterBar> m_filter_bar;
    QPointer<TransactionList> m_list;
    QPointer<ActionsPanel> m_actions;
    QPointer<Footer> m_footer;
    QPointer<PinLockWindow> m_lock_window;
    QPointer<ExchangeRatesWindow> m_exchange_window;
    QPointer<PinSettingsWindow> m_pin_settings_window;

    QString m_app_lang;
    int m_overview_year = 0;
    bool m_closing = false;
    std::vector<TransactionRow> m_last_deleted;
    std::optional<std::vector<TransactionRow>> m_all_tx_rows;
    TxFilter m_last_filter;
    bool m_has_last_filter = false;
    std::vector<std::string> m_cached_wallets;
    // The last category lists known in cloud mode (local mode reads the store).
    std::vector<std::string> m_income_cats, m_expense_cats;
};

}  // namespace korvi
