#pragma once
// KorviWallet: the program's one top-level window and the owner of every
// other window. Its sections live in ui/main (header, dashboard, ...), its
// side windows in ui/windows; all are methods of this class.

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <any>
#include <exception>
#include <functional>
#include <map>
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
class Footer;
class Header;
class PinLockWindow;
class PinSettingsWindow;
class ToastHost;
class TransactionModel;
class TransactionTable;
class WindowContext;

QString main_window_title();  // "Korvi Wallet  v6.0.6 · Pelorin"

// "{w}x{h}+{x}+{y}" clamped to the screen, or "1100x900" for anything
// malformed. Pure, for the window and its tests.
QString restore_geometry_text(const QString &saved, int screen_w, int screen_h);

// What the dashboard paints in one pass. Made on a background thread by
// _fetch_dashboard_snapshot (cloud mode), applied by _apply_dashboard_snapshot.
struct DashboardSnapshotRecord {
    std::string mode = "cloud";  // "cloud" or "local_fallback" (then only filter_args count)
    TxFilter filter_args;
    std::vector<TransactionRow> tx_rows;
    std::vector<TransactionRow> all_tx_rows;
    std::vector<std::string> wallets;
    NamedAmounts wallet_balances;
    Totals balance;
    Totals today;
    double month_income = 0;
    std::vector<std::pair<std::string, double>> budgets;
    NamedAmounts spent_map;
    std::pair<double, double> debt_totals{0, 0};
    MonthComparison insight;
    std::vector<std::string> income_cats;
    std::vector<std::string> expense_cats;
};

// Icon of a wallet tile by the wallet's exact name.
QString wallet_icon(const std::string &wallet);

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
    // A dashboard section: a card whose outer spacer is named `outer_name`,
    // its padded column layout, and the accent heading tr(title_key).
    struct TitledCard {
        QWidget *outer;
        QFrame *card;
        QVBoxLayout *layout;
    };
    TitledCard titled_dashboard_card(const char *outer_name, const char *title_key);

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

    // ---- dashboard ----
    void build_balance_card();
    void toggle_balance_visibility();
    void _apply_balance_display();
    void build_stat_cards();
    std::pair<QFrame *, QLabel *> make_stat_card(QWidget *parent, const QString &label, const char *tone, int row,
                                                 int column);
    void build_wallet_cards();
    void rebuild_wallet_cards(std::optional<std::vector<std::string>> wallets = std::nullopt);
    void build_budget_progress();
    void refresh_budget_progress(std::optional<std::vector<std::pair<std::string, double>>> budgets = std::nullopt,
                                 std::optional<NamedAmounts> spent = std::nullopt);
    void build_debts_summary();
    void refresh_debts_summary(std::optional<std::pair<double, double>> totals = std::nullopt);
    void build_insight_card();
    void update_insight(std::optional<MonthComparison> cmp = std::nullopt);
    void refresh_all(TxFilter filter = {});
    void _refresh_all_sync(TxFilter filter = {});
    // Reads only the store: workers call it without holding the window.
    static DashboardSnapshotRecord _fetch_dashboard_snapshot(const TxFilter &filter);
    void _apply_dashboard_snapshot(const std::optional<DashboardSnapshotRecord> &snapshot);
    void refresh_wallet_menus(std::optional<std::vector<std::string>> wallets = std::nullopt);
    void refresh_category_menus(std::optional<std::vector<std::string>> form_cats = std::nullopt,
                                std::optional<std::vector<std::string>> income_cats = std::nullopt,
                                std::optional<std::vector<std::string>> expense_cats = std::nullopt);
    void _write_dashboard_figures(const NamedAmounts &wallet_balances, const Totals &today, double month_income);

    // ---- transaction form ----
    void build_form();
    void update_categories(const QString &ttype, bool reset_values = true);
    void quick_add_focus();
    void start_edit(std::optional<std::int64_t> tid = std::nullopt);
    void _apply_edit_row(const TransactionRow &row, const std::vector<std::string> &wallets,
                         const std::vector<std::string> &cats);
    void cancel_edit();
    void on_add();
    // Fills the category menu (first selected with reset, else keeps the current one).
    void _apply_category_list(std::vector<std::string> cats, bool reset_values);
    void _set_form_layout(bool transfer);

    // ---- date entry and picker ----
    void _attach_date_validation(QLineEdit *entry, bool allow_empty = false);
    void open_date_picker(QLineEdit *var, QWidget *anchor);
    void _close_date_picker();
    // An entry of width `w` with its 📅 button, in one row widget.
    QWidget *_date_field(QWidget *parent, QLineEdit *&entry, int w = 100);

    // ---- transaction list ----
    void build_filter();
    void build_table();
    void apply_filter(bool show_errors = true);
    void filter_today();
    void filter_quick_range(const QString &which);
    void clear_filter();
    void _refresh_transaction_list_only(std::optional<TxFilter> filter = std::nullopt);
    void _on_sort_column(const QString &column);
    void _update_sort_indicators();
    bool _use_date_grouping() const;
    bool _is_date_group_row(int row) const;
    static QString _format_date_group_label(const std::string &iso, bool include_year);
    void _paint_transaction_tree(std::vector<const TransactionRow *> rows, const std::string &today_iso);
    void _focus_search();
    void _set_empty_text(const TxFilter &filter);
    // Selected table rows (model rows), in table order.
    std::vector<int> _selected_table_rows() const;
    void _clear_table();
    std::optional<std::int64_t> _table_row_id(int row) const;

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
    bool balance_hidden = false;
    QString _real_balance_text = QStringLiteral("0 Ks");
    std::vector<std::pair<std::string, QPointer<QLabel>>> wallet_labels;
    std::vector<std::string> _cached_wallets;
    std::vector<std::string> _cached_income_cats;
    std::vector<std::string> _cached_expense_cats;
    QPointer<PinLockWindow> lock_window;

    // Transaction form.
    std::optional<std::int64_t> editing_id;
    std::map<std::string, std::vector<std::string>> _cat_cache;
    int _cat_fetch_gen = 0;
    QPointer<QLineEdit> date_entry, amount_entry, note_entry;
    QPointer<QComboBox> type_menu, category_menu, currency_menu, wallet_menu, to_wallet_menu;
    QPointer<QLabel> form_title, wallet_caption, transfer_hint_label;
    QPointer<QWidget> category_col, wallet_col, to_col;
    QPointer<QWidget> form_fields;  // the flowing row of the form's columns
    QPointer<QPushButton> cancel_btn;
    QPointer<QWidget> _date_picker_win;

    // Transaction list.
    std::optional<QString> _sort_col;
    bool _sort_desc = false;
    QPointer<QTimer> _search_after_id;
    QPointer<QLineEdit> filter_from_entry, filter_to_entry, search_entry, min_entry, max_entry;
    QPointer<QComboBox> filter_wallet_menu, filter_category_menu;
    QPointer<TransactionTable> tx_table;
    QPointer<TransactionModel> tx_model;
    QPointer<QLabel> summary_label, empty_label;

    // Widgets of the current build (all inside `scrollable`).
    QPointer<QScrollArea> scrollable;
    QPointer<QVBoxLayout> column;
    QPointer<QLabel> balance_label;
    QPointer<QPushButton> balance_eye_btn;
    QPointer<QLabel> today_income_label, today_expense_label, today_balance_label, month_income_label;
    QPointer<QWidget> budget_outer, wallet_outer, debts_outer, insight_outer;
    QPointer<QFrame> budget_card, wallet_card, debts_card, insight_card;
    QPointer<QWidget> budget_rows, wallet_tiles_row, debts_body, insight_body;
    QPointer<QPushButton> add_btn;  // the form's add/save button, once the form exists
    QPointer<QComboBox> type_filter_menu;
    QPointer<QWidget> exchange_window;
    QPointer<PinSettingsWindow> pin_settings_window;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TaskRunner *m_runner;
    ToastHost *m_toasts;
    std::unique_ptr<WindowContext> m_ctx;
    bool _closing = false;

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
    void _paint_figures_from(const DashboardSnapshotRecord &s);
};

}  // namespace korvi
