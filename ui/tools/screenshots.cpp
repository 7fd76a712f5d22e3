// Renders the main window (light, dark, Myanmar, compact) and its side and
// report windows to PNG files, over a small sample ledger on a fixed day, for
// review in docs/screenshots.
//
//   QT_QPA_PLATFORM=offscreen korvi_screenshots <output folder>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cstdio>

#include "app/error_guard.h"
#include "app/look.h"
#include "ui/main_window.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "store/paths.h"
#include "store/schema.h"
#include "store/settings.h"
#include "ui/main/date_picker.h"
#include "ui/main/filter_bar.h"
#include "ui/main/header.h"
#include "cloud/session.h"
#include "ui/main/transaction_form.h"
#include "ui/windows/pin_settings.h"
#include "ui/windows/about.h"
#include "ui/windows/budget_limits.h"
#include "ui/windows/debt_ledger.h"
#include "ui/windows/list_manager.h"
#include "ui/windows/onboarding_tour.h"
#include "ui/windows/chart_window.h"
#include "ui/windows/cloud_account.h"
#include "ui/windows/pdf_range_dialog.h"
#include "ui/windows/pin_lock.h"
#include "ui/windows/pin.h"
#include "ui/windows/stats_window.h"
#include "ui/windows/yearly_overview.h"

using namespace korvi;

namespace {

void sample_ledger() {
    add_transaction("2024-03-01", "Income", "Salary", 1500000, "March salary", "Banking");
    add_transaction("2024-03-04", "Expense", "Rent", 350000, std::nullopt, "Banking");
    add_transaction("2024-03-15", "Expense", "Food", 42000, "Lunch", "Cash");
    add_transaction("2024-03-15", "Income", "Bonus", 75000, std::nullopt, "KPay");
    add_transaction("2024-03-12", "Expense", "Transport", 90, std::nullopt, "Cash", "USD");
    add_transaction("2024-02-01", "Income", "Salary", 1400000, std::nullopt, "Banking");
    add_transaction("2024-02-10", "Expense", "Food", 120000, std::nullopt, "Cash");
    do_transfer("Banking", "WavePay", 100000, std::nullopt, "2024-03-05");
    set_budget("Food", 150000);
    set_budget("Transport", 300000);
    set_budget("Rent", 340000);
    add_debt("Ko Aung", "owed_to_me", 200000);
    add_debt("Ma Hla", "i_owe", 50000);
    add_debt("Daw Mya", "owed_to_me", 300000, std::string("Ks"), std::string("2024-04-30"), std::string("Shop loan"), 2.5,
             std::string("2023-12-01"));
    add_debt("U Ba", "i_owe", 120, std::string("USD"), std::string("2024-03-01"));
    settle_debt(add_debt("Ko Zaw", "owed_to_me", 80000), "KPay", "2024-03-10");
    // A few hundred everyday entries over the quarter, deterministic.
    const char *foods[] = {"Lunch", "Mohinga breakfast", "Tea shop", "Groceries", "Dinner with friends"};
    const char *wallets[] = {"Cash", "KPay", "WavePay", "AYAPay"};
    std::uint32_t x = 7;
    auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 8) % 1000; };
    QDate d(2024, 1, 1);
    for (int i = 0; i < 320; ++i) {
        const std::string date = d.addDays(i * 74 / 320).toString("yyyy-MM-dd").toStdString();
        const int r = int(next());
        const char *wallet = wallets[r % 4];
        if (r % 11 == 0) add_transaction(date, "Income", "Other Income", 5000 + r * 50, "Side job", wallet);
        else if (r % 7 == 0) add_transaction(date, "Expense", "Transport", 1500 + r * 5, "Grab ride", wallet);
        else if (r % 13 == 0) do_transfer("Cash", wallet == std::string("Cash") ? "KPay" : wallet, 20000, std::nullopt, date);
        else add_transaction(date, "Expense", "Food", 1000 + r * 12, foods[r % 5], wallet);
    }
}

// Shows the whole column at `width`, not only what fits in the window.
void fit_column(KorviWallet &w, int width, int height) {
    w.resize(width, height);
    w.show();
    QCoreApplication::processEvents();
    auto *area = w.findChild<QScrollArea *>("scrollable");
    if (area && area->widget()) {
        QWidget *content = area->widget();
        int full = content->heightForWidth(width);
        if (full < 0) full = content->sizeHint().height();
        w.resize(width, std::max(height, full + 4));
        QCoreApplication::processEvents();
    }
}
void fit_column(KorviWallet &w, int height) { fit_column(w, 1100, height); }

void save(const QPixmap &pm, const QString &path) {
    pm.save(path);
    std::printf("%s\n", path.toUtf8().constData());
}

struct Look {
    const char *dark = "0";
    const char *lang = "en";
    const char *compact = "0";
};

void set_look(const Look &l) {
    set_setting("dark_mode", l.dark);
    set_setting("app_lang", l.lang);
    set_setting("compact_mode", l.compact);
}

// The whole column at `width`.
void render(const QString &path, int width, const Look &look) {
    set_look(look);
    KorviWallet w;
    fit_column(w, width, 900);
    save(w.grab(), path);
}

// The window exactly as the user sees it at that size, top of the column.
void render_window(const QString &path, int width, int height, const Look &look) {
    set_look(look);
    KorviWallet w;
    w.resize(width, height);
    w.show();
    QCoreApplication::processEvents();
    save(w.grab(), path);
}

// The form card while an entry is being edited.
void render_edit_form(const QString &path, int width, const Look &look) {
    set_look(look);
    KorviWallet w;
    fit_column(w, width, 900);
    const auto rows = get_all_transactions();
    if (!rows.empty()) w.findChild<TransactionForm *>("transaction_form")->start_edit(rows.front().id);
    QCoreApplication::processEvents();
    QWidget *card = w.findChild<QWidget *>("form_card");
    save(card ? card->grab() : w.grab(), path);
}

// The filter in use with a toast showing; the transfer layout; the date picker
// drawn where it opens over the window.
void render_interactions(const QString &out, const QString &suffix = {}) {
    {
        KorviWallet w;
        fit_column(w, 900);
        w.findChild<QLineEdit *>("search_entry")->setText("lunch");
        w.findChild<QComboBox *>("filter_wallet_menu")->setCurrentText("KPay");
        w.findChild<FilterBar *>("filter_bar")->apply_filter();
        w.show_toast(tr("toast_deleted", {{"n", 3}}), [] {});
        QCoreApplication::processEvents();
        save(w.grab(), QDir(out).filePath("main_filtered_toast" + suffix + ".png"));
    }
    {
        KorviWallet w;
        fit_column(w, 900);
        w.findChild<QComboBox *>("type_menu")->setCurrentText("Transfer");
        auto *date = w.findChild<QLineEdit *>("date_entry");
        w.findChild<QLineEdit *>("amount_entry")->setText("20000");
        QCoreApplication::processEvents();
        QWidget *card = w.findChild<QWidget *>("form_card");
        save(card ? card->grab() : w.grab(), QDir(out).filePath("transfer_form" + suffix + ".png"));
        DatePicker::open(date, date);
        QCoreApplication::processEvents();
        if (QWidget *p = DatePicker::current()) {
            // The form card and what lies under the picker.
            const int top = std::max(0, date->mapTo(&w, QPoint(0, 0)).y() - 120);
            QPixmap shot = w.grab(QRect(0, top, 1100, 520));
            QPainter painter(&shot);
            painter.drawPixmap(w.mapFromGlobal(p->pos()) - QPoint(0, top), p->grab());
            painter.end();
            save(shot, QDir(out).filePath("date_picker" + suffix + ".png"));
        }
    }
}

// The About window as it opens from the settings menu.
void render_about(const QString &path, const Look &look) {
    set_look(look);
    KorviWallet w;
    QCoreApplication::processEvents();
    w.windows().show_about();
    QCoreApplication::processEvents();
    if (auto *about = w.findChild<AboutWindow *>()) save(about->grab(), path);
}

// Every management window over the main window, in one look; `suffix` ends
// each file name ("", "_dark", "_myanmar").
void render_side_windows(const QDir &dir, const Look &look, const QString &suffix) {
    set_look(look);
    KorviWallet w;
    w.resize(1100, 900);
    w.show();
    QCoreApplication::processEvents();
    auto shot = [&](QWidget *win, const char *name) {
        if (!win) return;
        QCoreApplication::processEvents();
        save(win->grab(), dir.filePath(QString::fromLatin1(name) + suffix + ".png"));
    };
    w.findChild<QComboBox *>("type_menu")->setCurrentText("Expense");
    w.windows().show_manage_categories();
    shot(w.windows().open().category_manager, "category_manager");
    w.windows().show_manage_wallets();
    shot(w.windows().open().wallet_manager, "wallet_manager");
    w.windows().show_budget();
    shot(w.windows().open().budget_limits, "budget_limits");
    w.windows().show_debt_ledger();
    DebtLedgerWindow *ledger = w.windows().open().debt_ledger;
    if (ledger) {
        // The whole column, as far as the add form.
        ledger->resize(480, std::max(680, ledger->findChild<QWidget *>("debt_column")->sizeHint().height()));
        shot(ledger, "debt_ledger");
        std::int64_t with_interest = 0;
        for (const auto &d : ledger->debt_cache())
            if (d.interest_rate > 0) with_interest = d.id;
        ledger->do_edit(with_interest);
        shot(ledger->findChild<QDialog *>("debt_edit_window"), "debt_edit");
        ledger->open_settle(with_interest);
        shot(ledger->findChild<QDialog *>("debt_settle_window"), "debt_settle");
    }
    w.windows().show_onboarding();
    shot(w.windows().open().onboarding, "onboarding_tour");
    w.windows().show_pin_settings();
    shot(w.windows().open().pin_settings, "pin_settings");
}

// Every report window, each named report_<window>_<suffix>.png.
void render_reports(const QString &out, const Look &look, const QString &suffix) {
    set_look(look);
    KorviWallet w;
    QCoreApplication::processEvents();
    auto shoot = [&](QWidget *win, const char *name) {
        if (!win) return;
        QCoreApplication::processEvents();
        save(win->grab(), QDir(out).filePath(QStringLiteral("report_%1_%2.png").arg(name, suffix)));
        win->close();
        QCoreApplication::processEvents();
    };
    w.windows().show_stats();
    if (auto *stats = w.findChild<StatsWindow *>("stats_window")) {
        stats->set_type("Expense");
        shoot(stats, "stats");
    }
    w.windows().show_category_chart();
    shoot(w.findChild<ChartWindow *>("chart_window"), "category");
    w.windows().show_wallet_chart();
    shoot(w.findChild<ChartWindow *>("chart_window"), "wallets");
    w.windows().show_monthly_chart();
    shoot(w.findChild<ChartWindow *>("chart_window"), "monthly");
    w.windows().show_yearly_overview();
    shoot(w.findChild<YearlyOverviewWindow *>("yearly_overview_window"), "yearly");
    w.windows().export_pdf_report();
    shoot(w.findChild<PdfRangeDialog *>("pdf_range_dialog"), "pdf_range");
}

// The cloud account window's three faces, the header's status row and the
// not-synced banner, each named cloud_<what><suffix>.png. No service is
// needed: the faces and the row only read the session.
void render_cloud(const QDir &dir, const Look &look, const QString &suffix) {
    set_look(look);
    auto shot = [&](QWidget *win, const char *name) {
        if (!win) return;
        QCoreApplication::processEvents();
        save(win->grab(), dir.filePath(QStringLiteral("cloud_%1%2.png").arg(QLatin1String(name), suffix)));
    };
    clear_cloud_session();
    {
        KorviWallet w;
        QCoreApplication::processEvents();
        w.windows().show_cloud_sign_in();
        CloudAccountWindow *win = w.windows().open().sign_in_win;
        shot(win, "sign_in");
        if (win) {
            win->show_change_password_form();
            shot(win, "change_password");
        }
    }
    // Signed in but local: the status row, the banner below the promotion,
    // the account view with its sync button.
    save_cloud_session("alice@example.com", "sample-token", false);
    {
        KorviWallet w;
        w.resize(1100, 900);
        w.show();
        QCoreApplication::processEvents();
        shot(w.findChild<Header *>("header"), "header_not_synced");
        // The actions panel with its sync button, at the narrowest window.
        w.resize(760, 900);
        QCoreApplication::processEvents();
        shot(w.findChild<QWidget *>("actions_panel"), "actions_not_synced_narrow");
        w.resize(1100, 900);
        w.windows().show_cloud_sign_in();
        shot(w.windows().open().sign_in_win, "account_local");
        // Cloud mode: the section and the window alone (the store would go to the service).
        set_cloud_mode(true);
        Header header(w.context());
        header.resize(1100, std::max(header.sizeHint().height(), header.heightForWidth(1100)));
        shot(&header, "header_synced");
        CloudAccountWindow synced(w.context(), w.background_calls(), {}, nullptr);
        synced.setAttribute(Qt::WA_DeleteOnClose, false);
        shot(&synced, "account_synced");
        set_cloud_mode(false);
    }
    clear_cloud_session();
}

}  // namespace

int main(int argc, char **argv) {
    KorviApplication app(argc, argv);
    QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(out);
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    init_app_paths();
    set_clock(std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 15), QTime(10, 0))));
    init_db();
    set_setting("onboarding_done", "1");  // the tour is rendered on its own below
    sample_ledger();
    const QDir dir(out);
    const Look light, dark{"1"}, myanmar{"0", "my"}, compact{"0", "en", "1"}, myanmar_dark{"1", "my"};
    render(dir.filePath("main_light.png"), 1100, light);
    render(dir.filePath("main_dark.png"), 1100, dark);
    render(dir.filePath("main_myanmar.png"), 1100, myanmar);
    render(dir.filePath("main_compact.png"), 1100, compact);
    // The smallest window: every control within reach, in both languages.
    render(dir.filePath("main_narrow.png"), 760, light);
    render(dir.filePath("main_narrow_myanmar_dark.png"), 760, myanmar_dark);
    render_window(dir.filePath("main_760x560.png"), 760, 560, myanmar);
    // The window as software centres show it (16:9).
    render_window(dir.filePath("window_light.png"), 1280, 720, light);
    render_window(dir.filePath("window_myanmar.png"), 1280, 720, myanmar);
    render_window(dir.filePath("window_dark.png"), 1280, 720, dark);
    render_edit_form(dir.filePath("form_edit.png"), 1100, light);
    render_edit_form(dir.filePath("form_edit_narrow_myanmar.png"), 760, myanmar);
    // The report windows in both themes, and with Myanmar names in the
    // Myanmar interface (their own texts stay English).
    render_reports(out, light, "light");
    render_reports(out, dark, "dark");
    {
        const auto food = add_transaction("2024-03-14", "Expense", "စားသောက်စရိတ်", 64000, std::nullopt, "ငွေသား");
        const auto gift = add_transaction("2024-03-13", "Expense", "လက်ဆောင်", 30000, std::nullopt, "ငွေသား");
        render_reports(out, myanmar, "myanmar");
        delete_transaction(food);
        delete_transaction(gift);
    }
    // Side windows: the exchange rates and the PIN lock, light theme.
    set_look(light);
    render_interactions(out);
    set_look(myanmar);
    render_interactions(out, QStringLiteral("_myanmar"));
    set_look(light);
    // The settings menu and the exchange rates, in English and in Myanmar.
    for (const auto &[look, suffix] : {std::pair{light, QString()}, std::pair{myanmar, QStringLiteral("_myanmar")}}) {
        set_look(look);
        KorviWallet w;
        QCoreApplication::processEvents();
        if (QMenu *menu = w.findChild<Header *>("header")->open_settings_menu()) {
            QCoreApplication::processEvents();
            menu->grab().save(QDir(out).filePath("settings_menu" + suffix + ".png"));
            menu->close();
        }
        w.windows().show_exchange_rate_settings();
        QCoreApplication::processEvents();
        if (auto *rates = w.findChild<QDialog *>("exchange_window"))
            rates->grab().save(QDir(out).filePath("exchange_rates" + suffix + ".png"));
    }
    render_about(dir.filePath("about.png"), light);
    render_about(dir.filePath("about_dark.png"), dark);
    render_about(dir.filePath("about_myanmar.png"), myanmar);
    render_about(dir.filePath("about_myanmar_dark.png"), myanmar_dark);
    render_side_windows(dir, light, "");
    render_side_windows(dir, dark, "_dark");
    render_side_windows(dir, myanmar, "_myanmar");
    {
        QTemporaryDir keys;  // the sample session's token key
        qputenv("KORVI_KEY_DIR", (keys.path() + "/keys").toUtf8());
        render_cloud(dir, light, "");
        render_cloud(dir, dark, "_dark");
        render_cloud(dir, myanmar, "_myanmar");
        render_cloud(dir, myanmar_dark, "_myanmar_dark");
        qunsetenv("KORVI_KEY_DIR");
    }
    set_setting("pin_hash", hash_pin("1234").toStdString());
    for (const auto &[look, suffix] : {std::pair{light, QString()}, std::pair{myanmar_dark, QStringLiteral("_myanmar_dark")}}) {
        set_look(look);
        KorviWallet w;
        QCoreApplication::processEvents();
        if (w.lock_window()) w.lock_window()->grab().save(QDir(out).filePath("pin_lock" + suffix + ".png"));
    }
    set_look(light);
    set_setting("pin_hash", "");
    // The largest figures the ledger keeps: nothing may push the cards off.
    add_transaction("2024-03-15", "Income", "Salary", 999999999999999, "Largest", "Cash");
    add_transaction("2024-03-15", "Expense", "Food", 999999999999999, "Largest", "KPay");
    add_transaction("2024-03-14", "Income", "Salary", 999999999999999, "Largest", "WavePay");
    render(dir.filePath("main_huge.png"), 1100, light);
    render(dir.filePath("main_huge_narrow_myanmar.png"), 760, myanmar);
    return 0;
}
