#include "ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/constants.h"
#include "app/defer_network.h"
#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "cloud/session.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "store/ledger_state.h"
#include "store/schema.h"
#include "store/settings.h"
#include "ui/main/actions_panel.h"
#include "ui/main/backup_restore.h"
#include "ui/main/budget_alerts.h"
#include "ui/main/dashboard.h"
#include "ui/main/dashboard_snapshot.h"
#include "ui/main/filter_bar.h"
#include "ui/main/footer.h"
#include "ui/main/form_helpers.h"
#include "ui/main/header.h"
#include "ui/main/toast.h"
#include "ui/main/transaction_form.h"
#include "ui/main/transaction_list.h"
#include "ui/main/window_frame.h"

namespace korvi {

namespace {

QString setting_q(const char *key, const char *fallback = "") {
    return QString::fromStdString(get_setting(key, std::string(fallback)).value_or(fallback));
}

}  // namespace

KorviWallet::KorviWallet(QWidget *parent)
    : QMainWindow(parent),
      m_runner(new TaskRunner(this)),
      m_toasts(new ToastHost(this)),
      m_ctx(std::make_unique<WindowContext>(this, *m_runner, *m_toasts)),
      m_windows(new SideWindowHost(*this)) {
    // 1. Hidden until the PIN gate decides.
    setObjectName("korvi_main_window");
    hide();
    // 2. Title, 3. icon (a missing or broken file keeps the default).
    setWindowTitle(main_window_title());
    QString icon_path = resource_path(ICON_FILE);
    if (QFile::exists(icon_path)) {
        QIcon icon(icon_path);
        if (!icon.isNull()) {
            setWindowIcon(icon);
            QApplication::setWindowIcon(icon);
        }
    }
    // 4. Size and position.
    QString geo = restore_geometry();
    static const QRegularExpression full(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$"));
    auto m = full.match(geo);
    if (m.hasMatch()) {
        resize(m.captured(1).toInt(), m.captured(2).toInt());
        move(m.captured(3).toInt(), m.captured(4).toInt());
    } else {
        resize(1100, 900);
    }
    // 5. Close goes through closeEvent. 6. Overview year.
    m_overview_year = today().year();
    // 7. Palette, 8. language.
    apply_theme(setting_q("dark_mode", "0") == "1");
    install_look();
    set_app_lang(setting_q("app_lang", "en"));
    // Ctrl+Z for an undoable deletion and the wheel over drop-downs are the
    // window's wherever the focus and the pointer are (see eventFilter).
    qApp->installEventFilter(this);
    // 9. Toast, undo and row cache start empty (member initialisers). 10. Build.
    build_ui();
    // 11. PIN gate. 12. First-run tour, 400 ms later.
    check_pin_and_show();
    QTimer::singleShot(400, this, guarded([this] { maybe_show_onboarding(); }));
}

KorviWallet::~KorviWallet() = default;

QString KorviWallet::restore_geometry() const {
    QString saved;
    try {
        saved = setting_q("win_geometry", "");
    } catch (...) {
        return QStringLiteral("1100x900");
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    QSize s = screen ? screen->size() : QSize(1920, 1080);
    return restore_geometry_text(saved, s.width(), s.height());
}

QString KorviWallet::current_geometry_text() const {
    // The same thing the constructor restores: move() places the frame and
    // resize() sizes the client area. The client area's own position would
    // creep by the frame's margins at every restart.
    const QPoint at = pos();
    return QStringLiteral("%1x%2+%3+%4").arg(width()).arg(height()).arg(at.x()).arg(at.y());
}

void KorviWallet::save_geometry() {
    try {
        set_setting("win_geometry", current_geometry_text().toStdString());
    } catch (...) {
        // The window closes whatever the settings say.
    }
}

void KorviWallet::close_without_saving() {
    m_closing = true;
    close();
}

void KorviWallet::closeEvent(QCloseEvent *event) {
    // The window manager's close button arrives here first.
    if (!m_closing) save_geometry();
    m_closing = false;
    m_toasts->hide_toast();
    QMainWindow::closeEvent(event);
}

void KorviWallet::build_ui() {
    // 1. Background and a fresh busy state (the old widgets are gone).
    // 2. No network while the sections are built in cloud mode.
    _defer_cloud_network = load_cloud_session().has_value() && is_cloud_mode();
    // 3. The scrolling column.
    auto *area = new QScrollArea(this);
    area->setObjectName("scrollable");
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);  // only if a section cannot wrap any further
    auto *content = new QWidget(area);
    content->setObjectName("scroll_content");
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 8, 0, 16);
    col->setSpacing(0);
    area->setWidget(content);
    m_ui.scrollable = area;
    m_ui.column = col;
    // 4. Sections, top to bottom.
    try {
        build_header();
        m_ui.dashboard = new Dashboard(content);
        col->addWidget(m_ui.dashboard);
        // Default wallets while the cloud store may not be asked.
        m_ui.dashboard->rebuild_wallet_cards(_defer_cloud_network ? ui::defaults_of(WALLETS) : get_wallets());
        build_form();
        m_ui.filter_bar = new FilterBar(*m_ctx);
        m_ui.column->addWidget(m_ui.filter_bar);
        refresh_wallet_menus(m_view.wallets.empty() ? std::nullopt : std::optional(m_view.wallets));
        refresh_category_menus();
        m_ui.list = new TransactionList;
        m_ui.column->addWidget(m_ui.list, 1);
        connect_list_sections();
        build_actions_panel();
        m_ui.footer = new Footer;
        m_ui.column->addWidget(m_ui.footer);
    } catch (...) {
        _defer_cloud_network = false;
        setCentralWidget(area);
        throw;
    }
    setCentralWidget(area);
    // Ctrl+F anywhere: the search box. It lives as long as this build.
    auto *find_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), content);
    find_key->setContext(Qt::ApplicationShortcut);
    connect(find_key, &QShortcut::activated, this, guarded([this] {
                if (m_ui.filter_bar) m_ui.filter_bar->focus_search();
            }));
    // 5. Network allowed again; 6. fill everything.
    _defer_cloud_network = false;
    refresh_all();
    // 7. Density, 8. language, 9. cloud controls, 10. cursors.
    if (m_ui.dashboard) m_ui.dashboard->set_compact(setting_q("compact_mode", "0") == "1");
    m_app_lang = setting_q("app_lang", "en");
    refresh_cloud_sync_controls();
    WindowContext::apply_button_cursors(this);
}

void KorviWallet::connect_list_sections() {
    connect(m_ui.filter_bar, &FilterBar::filter_changed, this,
            [this](const TxFilter &f) { run_guarded([&] { refresh_transaction_list_only(f); }); });
    connect(m_ui.list, &TransactionList::edit_requested, this,
            [this](std::int64_t id) { run_guarded([&] { start_edit(id); }); });
    connect(m_ui.list, &TransactionList::delete_key_pressed, this, guarded([this] { on_delete(true); }));
}

// The cached rows under `filter` (else the last one); none read yet: a full refresh.
void KorviWallet::refresh_transaction_list_only(std::optional<TxFilter> filter) {
    TxFilter f = filter.value_or(m_view.has_filter ? m_view.filter : TxFilter{});
    if (!m_view.rows) {
        refresh_all(f);
        return;
    }
    if (!f.type_filter && m_ui.filter_bar) f.type_filter = m_ui.filter_bar->type_filter();
    m_view.filter = f;
    m_view.has_filter = true;
    if (!m_ui.list) return;
    // The same rows, unchanged since they were handed over: only the filter moves.
    if (m_ui.list->rows() == m_view.rows && m_view.shown_rows == m_view.rows && list_in_step())
        m_ui.list->set_filter(f);
    else
        m_ui.list->show_rows(m_view.rows, f);
    m_view.shown_rows = m_view.rows;
    m_view.shown_filter = f;
    m_view.shown_version = m_view.rows == &ledger_state().rows() ? ledger_state().version() : 0;
}

// Whether the table has taken in every change of the rows it holds.
bool KorviWallet::list_in_step() const {
    if (m_view.rows != &ledger_state().rows()) return m_view.rows == &m_view.cloud_rows;
    return m_view.shown_version == ledger_state().version();
}

void KorviWallet::build_form() {
    m_ui.form = new TransactionForm(*m_ctx);
    m_ui.column->addWidget(m_ui.form);
    connect(m_ui.form, &TransactionForm::write_requested, this,
            [this](const std::function<void()> &write, const QString &toast) {
                run_guarded([&] { write_entry(write, toast); });
            });
    connect(m_ui.form, &TransactionForm::manage_categories_requested, m_windows, &SideWindowHost::show_manage_categories);
    connect(m_ui.form, &TransactionForm::manage_wallets_requested, m_windows, &SideWindowHost::show_manage_wallets);
    refresh_wallet_menus();
}

// Writes the form's entry now (local) or on a worker (cloud), then toast, reset, refresh, alerts.
void KorviWallet::write_entry(const std::function<void()> &write, const QString &toast) {
    if (!is_cloud_mode()) {
        write();
        show_toast(toast);
        m_ui.form->cancel_edit();
        refresh_all();
        check_budget_alerts();
        return;
    }
    QPointer<KorviWallet> self(this);
    bool started = cloud_mutate_then_refresh(write, korvi::tr("busy_saving"), {m_ui.form->add_button()}, [self, toast] {
        if (!self) return;
        if (self->m_ui.form) self->m_ui.form->cancel_edit();
        self->show_toast(toast);
        self->check_budget_alerts();
    });
    if (!started) m_runner->show_busy_refusal();
}

void KorviWallet::start_edit(std::optional<std::int64_t> tid) {
    if (!m_ui.form) return;
    if (!tid) {
        const auto rows = m_ui.list ? m_ui.list->selected() : std::vector<std::optional<std::int64_t>>{};
        if (rows.empty()) {
            dialogs().warning(this, korvi::tr("err_no_selection_title"), korvi::tr("err_no_selection_edit"));
            return;
        }
        if (rows.size() > 1) {
            dialogs().warning(this, "Multiple selected", "Select only one transaction to edit.");
            return;
        }
        tid = rows.front();
        if (!tid) return;  // a date header row
    }
    m_ui.form->start_edit(*tid);
}

void KorviWallet::rebuild_ui() {
    m_toasts->hide_toast();
    if (QScrollArea *old = m_ui.scrollable) {
        try {
            takeCentralWidget();
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();  // a callback of the old column may still be on the stack
        } catch (...) {
        }
    }
    build_ui();
}

void KorviWallet::build_header() {
    m_ui.header = new Header(*m_ctx);
    m_ui.column->addWidget(m_ui.header);
    connect(m_ui.header, &Header::theme_toggle_requested, this, &KorviWallet::toggle_dark_mode);
    connect(m_ui.header, &Header::density_toggle_requested, this, &KorviWallet::toggle_density_mode);
    connect(m_ui.header, &Header::language_toggle_requested, this, &KorviWallet::toggle_language);
    connect(m_ui.header, &Header::exchange_rates_requested, m_windows, &SideWindowHost::show_exchange_rate_settings);
    connect(m_ui.header, &Header::pin_settings_requested, m_windows, &SideWindowHost::show_pin_settings);
    connect(m_ui.header, &Header::about_requested, m_windows, &SideWindowHost::show_about);
    build_cloud_controls();
}

void KorviWallet::build_actions_panel() {
    m_ui.actions = new ActionsPanel;
    m_ui.column->addWidget(m_ui.actions);
    connect(m_ui.actions, &ActionsPanel::backup_requested, this, guarded([this] { backup_data(*m_ctx); }));
    connect(m_ui.actions, &ActionsPanel::restore_requested, this, guarded([this] {
                if (restore_data(*m_ctx)) refresh_all();
            }));
    connect(m_ui.actions, &ActionsPanel::edit_requested, this, [this] { start_edit(); });
    connect(m_ui.actions, &ActionsPanel::delete_requested, this, [this] { on_delete(false); });
    m_windows->connect_actions(m_ui.actions);
    connect_cloud_actions();
}

void KorviWallet::refresh_branding() {
    run_guarded([this] { setWindowTitle(main_window_title()); });
    if (m_ui.header) m_ui.header->refresh_branding();
}

void KorviWallet::check_budget_alerts() {
    // The alerts read this month's spending from the in-memory ledger, which
    // only the window's refresh moves (so the table never misses a change);
    // after the window's own refresh there is nothing to take in.
    if (!is_cloud_mode() && !ledger_state().up_to_date())
        refresh_all_sync(m_view.has_filter ? m_view.filter : TxFilter{});
    ::korvi::check_budget_alerts(*m_ctx);
}

void KorviWallet::show_toast(const QString &text, std::function<void()> undo_action, int ms) {
    m_toasts->show_toast(text, std::move(undo_action), ms);
}

void KorviWallet::toggle_dark_mode() {
    bool dark = setting_q("dark_mode", "0") != "1";
    set_setting("dark_mode", dark ? "1" : "0");
    apply_theme(dark);
    rebuild_ui();
}

void KorviWallet::toggle_density_mode() {
    set_setting("compact_mode", setting_q("compact_mode", "0") == "1" ? "0" : "1");
    if (m_ui.dashboard) m_ui.dashboard->set_compact(setting_q("compact_mode", "0") == "1");
}

void KorviWallet::toggle_language() {
    QString cur = setting_q("app_lang", "en");
    QString next = (cur == "en" || cur.isEmpty()) ? QStringLiteral("my") : QStringLiteral("en");
    set_setting("app_lang", next.toStdString());
    set_app_lang(next);
    rebuild_ui();
}

bool KorviWallet::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Polish:
        // The wheel alone must not focus a drop-down: it would then turn its
        // value while the user scrolls the page.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->focusPolicy() == Qt::WheelFocus)
            combo->setFocusPolicy(Qt::StrongFocus);
        break;
    case QEvent::Wheel:
        // A drop-down takes the wheel only once it has the focus; otherwise
        // the page (or the list) it sits in scrolls.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && !combo->hasFocus()) {
            for (QWidget *p = combo->parentWidget(); p; p = p->parentWidget()) {
                if (auto *area = qobject_cast<QAbstractScrollArea *>(p)) {
                    QCoreApplication::sendEvent(area->viewport(), event);
                    return true;
                }
            }
            event->ignore();
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // While a deletion can be undone, Ctrl+Z undoes it from any widget; a
        // text field's own undo gets the key back once nothing is pending.
        if (!m_view.last_deleted.empty() && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)) {
            if (event->type() == QEvent::ShortcutOverride) event->accept();  // claim the key press
            else run_guarded([this] { undo_delete(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}


bool KorviWallet::cloud_mutate_then_refresh(std::function<void()> mutate_fn, std::optional<QString> busy_message,
                                             QList<QWidget *> busy_widgets, std::function<void()> on_ui_done,
                                             std::optional<QString> error_title) {
    TxFilter args = m_view.has_filter ? m_view.filter : TxFilter{};
    QPointer<KorviWallet> self(this);
    return m_runner->run_cloud_task(
        [mutate_fn = std::move(mutate_fn), args]() -> std::any {
            mutate_fn();
            return fetch_dashboard_snapshot(args);
        },
        [self, on_ui_done](std::any result) {
            if (!self) return;
            self->apply_dashboard_snapshot(std::any_cast<DashboardSnapshotRecord>(std::move(result)));
            if (on_ui_done) on_ui_done();
        },
        [self, error_title](std::exception_ptr e) {
            if (!self) return;
            dialogs().error(self, error_title.value_or(korvi::tr("migrate_failed_title")),
                            QStringLiteral("Cloud request failed: %1").arg(error_message(e)));
        },
        busy_message.value_or(korvi::tr("busy_saving")), std::move(busy_widgets));
}

// ------------------------------------------------------------------ refresh

void KorviWallet::refresh_all(TxFilter filter) {
    // The type menu of the filter bar fills an absent type (once it exists).
    m_view.filter = filter;
    m_view.has_filter = true;
    if (!is_cloud_mode()) {
        refresh_all_sync(filter);
        return;
    }
    QList<QWidget *> widgets;
    if (m_ui.form) widgets << m_ui.form->add_button();
    if (QWidget *cloud_area = m_ui.header ? m_ui.header->cloud_area() : nullptr) {
        for (auto *b : cloud_area->findChildren<QAbstractButton *>()) {
            QString t = b->text();
            if (t.contains("Refresh") || t.contains(QStringLiteral("ပြန်ဖတ်")) || t == korvi::tr("btn_refresh_cloud"))
                widgets << b;
        }
    }
    QPointer<KorviWallet> self(this);
    // Refused while another busy task runs: dropped without a message. A
    // failure shows the runner's own error box.
    m_runner->run_cloud_task([filter]() -> std::any { return fetch_dashboard_snapshot(filter); },
                   [self](std::any r) {
                       if (!self) return;
                       self->apply_dashboard_snapshot(std::any_cast<DashboardSnapshotRecord>(std::move(r)));
                   },
                   [self](std::exception_ptr e) {
                       if (!self) return;
                       dialogs().error(self, korvi::tr("migrate_failed_title"),
                                       korvi::tr("err_cloud_task", {{"err", error_message(e)}}));
                   },
                   korvi::tr("busy_refreshing"), widgets);
}

void KorviWallet::refresh_all_sync(TxFilter filter) {
    m_view.filter = filter;
    m_view.has_filter = true;
    // The in-memory ledger reads what changed since the last refresh (or
    // everything when it must); the table then moves only the changed rows.
    LedgerState &state = ledger_state();
    const std::uint64_t version_before = state.version();
    LedgerDelta delta;
    try {
        delta = state.refresh();
    } catch (...) {
        // The rows may be half read: the table lets go of them.
        if (m_ui.list) m_ui.list->clear();
        m_view.rows = m_view.shown_rows = nullptr;
        throw;
    }
    m_view.rows = &state.rows();
    const LedgerFigures &f = state.figures();
    auto wallets = ui::or_defaults(f.wallets, ui::defaults_of(WALLETS));
    auto inc = ui::or_defaults(f.income_categories, ui::defaults_of(CATEGORIES_INCOME));
    auto exp = ui::or_defaults(f.expense_categories, ui::defaults_of(CATEGORIES_EXPENSE));
    const bool full = delta.kind == LedgerDelta::Kind::Full;
    if (full || wallets != m_view.wallets) refresh_wallet_menus(wallets);
    if (full || inc != m_view.income_cats || exp != m_view.expense_cats) refresh_category_menus(inc, exp);
    if (m_ui.dashboard)
        m_ui.dashboard->show({.balance = f.metrics.balance.balance,
                              .wallet_balances = f.metrics.wallet_balances,
                              .today = f.metrics.today,
                              .month_income = f.metrics.month_income,
                              .budgets = f.budgets,
                              .spent_map = f.metrics.spent_map,
                              .debt_totals = f.debt_totals,
                              .insight = f.metrics.insight});
    TxFilter shown = filter;
    if (!shown.type_filter && m_ui.filter_bar) shown.type_filter = m_ui.filter_bar->type_filter();
    const bool list_current = !full && m_ui.list && m_ui.list->rows() == m_view.rows &&
                              m_view.shown_rows == m_view.rows && m_view.shown_filter == shown &&
                              m_view.shown_version == version_before;
    if (list_current) {
        m_view.filter = shown;
        if (delta.kind == LedgerDelta::Kind::Changed) m_ui.list->apply_changes(delta.changes);
        m_view.shown_version = state.version();
    } else {
        // Handed afresh: a full read replaced the rows, or the table missed a change.
        m_view.shown_rows = nullptr;
        refresh_transaction_list_only(filter);
    }
    schedule_session_expired_check();
}

void KorviWallet::apply_dashboard_snapshot(const std::optional<DashboardSnapshotRecord> &snapshot) {
    if (!snapshot || snapshot->mode == "local_fallback") {
        refresh_all_sync(snapshot ? snapshot->filter_args : m_view.filter);
        return;
    }
    const auto &s = *snapshot;
    m_view.filter = s.filter_args;
    m_view.has_filter = true;
    if (m_ui.list) m_ui.list->clear();
    // Put in ascending id, so each row goes at the end rather than between others.
    std::vector<const TransactionRow *> by_id;
    by_id.reserve(s.all_tx_rows.size());
    for (const auto &r : s.all_tx_rows) by_id.push_back(&r);
    std::sort(by_id.begin(), by_id.end(), [](const auto *a, const auto *b) { return a->id < b->id; });
    m_view.cloud_rows = LedgerRows();
    for (const auto *r : by_id) m_view.cloud_rows.put(*r);
    m_view.rows = &m_view.cloud_rows;
    auto wallets = ui::or_defaults(s.wallets, ui::defaults_of(WALLETS));
    if (wallets != m_view.wallets) refresh_wallet_menus(wallets);
    else m_view.wallets = wallets;
    auto inc = ui::or_defaults(s.income_cats, ui::defaults_of(CATEGORIES_INCOME));
    auto exp = ui::or_defaults(s.expense_cats, ui::defaults_of(CATEGORIES_EXPENSE));
    refresh_category_menus(inc, exp);
    if (m_ui.dashboard)
        m_ui.dashboard->show({.balance = s.balance.balance,
                           .wallet_balances = s.wallet_balances,
                           .today = s.today,
                           .month_income = s.month_income,
                           .budgets = s.budgets,
                           .spent_map = s.spent_map,
                           .debt_totals = s.debt_totals,
                           .insight = s.insight});
    refresh_transaction_list_only(s.filter_args);
}

}  // namespace korvi
