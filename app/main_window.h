#pragma once
// KorviWallet: the program's one top-level window and the owner of every
// other window. It composes the sections of ui/main (each a widget class of
// its own) and keeps the flows that cross them: the full refresh, the menus
// handed to each section, delete and undo, rebuilds, geometry, the PIN gate.

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/task_runner.h"
#include "app/window_context.h"
#include "store/metrics.h"
#include "store/records.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QWidget;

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

    // ---- frame ----
    QString _restore_geometry() const;
    void _on_app_close();
    // Ends the program from the PIN lock window: no geometry is saved.
    void close_without_saving();
    void _build_ui();
    void _rebuild_ui();
    void toggle_dark_mode();
    void toggle_density_mode();
    void apply_density_mode();
    void toggle_language();
    void report_callback_exception(std::exception_ptr error);
    void _bring_window_front(QWidget *win);
    void _alert_already_open(QWidget *win, const QString &name);
    void _apply_button_cursors(QWidget *root);
    // Single-instance side windows: true, after the "Already open" box and a
    // bring-to-front, while `open` still holds a window; a closed one is none.
    bool _already_open(const QPointer<QWidget> &open, const QString &name);
    // Schedules _bring_window_front on `win` 50 ms from now.
    void _schedule_bring_front(QWidget *win);
    // The geometry text the window system reports now.
    QString current_geometry_text() const;

    // ---- cards of the main column ----
    // A card on its SHADOW band, appended to the column; the card's outer
    // spacer (what hides and shows it) is card_outer(card).
    QFrame *_shadow_card(int pady = 8, bool expand = false);
    static QWidget *card_outer(QFrame *card);
    // The heading row with its GOLD bar, appended to `parent`'s layout.
    QWidget *_accent_title(QWidget *parent, const QString &text, int size = 13, int pady_top = 0,
                           int pady_bottom = 8);

    // ---- background runner ----
    using WorkFn = TaskRunner::WorkFn;
    TaskRunner &runner() { return *m_runner; }
    bool run_cloud_task(WorkFn work_fn, TaskRunner::SuccessFn on_success = {}, TaskRunner::ErrorFn on_error = {},
                        std::optional<QString> busy_message = std::nullopt, QList<QWidget *> busy_widgets = {},
                        bool show_busy = true) {
        return m_runner->run_cloud_task(std::move(work_fn), std::move(on_success), std::move(on_error),
                                        std::move(busy_message), std::move(busy_widgets), show_busy);
    }
    bool _cloud_mutate_then_refresh(std::function<void()> mutate_fn,
                                    std::optional<QString> busy_message = std::nullopt,
                                    QList<QWidget *> busy_widgets = {}, std::function<void()> on_ui_done = {},
                                    std::optional<QString> error_title = std::nullopt);
    void _cloud_dialog_action(std::function<std::any()> mutate_fn, std::function<void(std::any)> on_done,
                              const QString &error_title = QStringLiteral("Error"),
                              QList<QWidget *> busy_widgets = {}) {
        m_runner->cloud_dialog_action(std::move(mutate_fn), std::move(on_done), error_title, std::move(busy_widgets));
    }
    void _show_busy_refusal() { m_runner->show_busy_refusal(); }
    bool cloud_task_busy() const { return m_runner->cloud_task_busy(); }
    int running_tasks() const { return m_runner->running_tasks(); }

    // ---- header ----
    // The window title and the header's version badge.
    void refresh_branding();

    // ---- full refresh: one read, each section handed its part ----
    void refresh_all(TxFilter filter = {});
    void _refresh_all_sync(TxFilter filter = {});
    // A snapshot from fetch_dashboard_snapshot; a local fallback (or none)
    // repaints from the local ledger.
    void _apply_dashboard_snapshot(const std::optional<DashboardSnapshotRecord> &snapshot);
    // The wallet list handed to the form, the filter bar and the tiles: the
    // given one, else the store's (local) or the last known (cloud).
    void refresh_wallet_menus(std::optional<std::vector<std::string>> wallets = std::nullopt);
    // The category lists handed to the form and the filter bar, found the same way.
    void refresh_category_menus(std::optional<std::vector<std::string>> income_cats = std::nullopt,
                                std::optional<std::vector<std::string>> expense_cats = std::nullopt);

    // ---- transaction form ----
    // Loads the transaction `tid` into the form; without one, the single
    // transaction selected in the list (Edit selected), after a warning for
    // none or several.
    void start_edit(std::optional<std::int64_t> tid = std::nullopt);

    // ---- transaction list ----
    // Hands the cached rows to the list under `filter` (else the last one);
    // with no rows read yet, a full refresh instead.
    void _refresh_transaction_list_only(std::optional<TxFilter> filter = std::nullopt);

    // ---- delete, undo, toasts, budget alerts ----
    // Forwards to the window's ToastHost (what m_ctx hands the sections).
    void show_toast(const QString &text, std::function<void()> undo_action = {}, int ms = 2600);
    void hide_toast();
    void on_delete(bool from_key = false);
    void undo_delete();
    void check_budget_alerts();

    // ---- backup and restore ----
    void backup_data();
    void restore_data();

    // ---- side windows ----
    void show_exchange_rate_settings();
    void show_pin_settings();
    void check_pin_and_show();
    void maybe_show_onboarding();
    void _show_main_now();

    // ---- state (public: sections and tests read it) ----
    QString app_lang;
    int overview_year = 0;
    std::vector<TransactionRow> _last_deleted;
    std::optional<std::vector<TransactionRow>> _all_tx_rows;
    TxFilter _last_filter_args;
    bool _has_last_filter_args = false;
    std::vector<std::string> _cached_wallets;
    QPointer<PinLockWindow> lock_window;


    // Widgets of the current build (all inside `scrollable`).
    QPointer<QScrollArea> scrollable;
    QPointer<QVBoxLayout> column;
    QPointer<ExchangeRatesWindow> exchange_window;
    QPointer<PinSettingsWindow> pin_settings_window;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TaskRunner *m_runner;
    ToastHost *m_toasts;
    std::unique_ptr<WindowContext> m_ctx;
    // Sections of the current build.
    QPointer<Dashboard> m_dashboard;
    QPointer<FilterBar> m_filter_bar;
    QPointer<TransactionList> m_list;
    bool _closing = false;
    QPointer<TransactionForm> m_form;
    // The last category lists known in cloud mode (local mode reads the store).
    std::vector<std::string> m_income_cats, m_expense_cats;

    // Sections of the current build (inside `scrollable`).
    QPointer<Header> m_header;
    QPointer<ActionsPanel> m_actions;
    QPointer<Footer> m_footer;

    // Each builds its section into the column and connects its signals.
    void build_header();
    void build_actions_panel();
    void build_footer();
    // The not-synced banner and the sync controls follow the session here
    // once the account window exists.
    void _refresh_cloud_sync_controls();
    void _save_geometry();
    // The filter bar asks the list to repaint; the list asks the form and the delete flow.
    void connect_list_sections();
    // The form in the column, connected, with its wallets.
    void build_form();
    // The form's checked entry: written now (local) or in the background
    // (cloud), then the toast, the form back to adding, the refresh, alerts.
    void write_entry(const std::function<void()> &write, const QString &toast);
};

}  // namespace korvi
