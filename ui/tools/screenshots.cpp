// Renders the main window (light, dark, Myanmar, compact) to PNG files, over a
// small sample ledger on a fixed day, for review in docs/screenshots.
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
#include "app/main_window.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "store/paths.h"
#include "store/schema.h"
#include "store/settings.h"
#include "ui/windows/pin_lock.h"
#include "ui/windows/pin.h"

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

// Shows the whole column, not only what fits in the window.
void fit_column(KorviWallet &w, int height) {
    w.resize(1100, height);
    w.show();
    QCoreApplication::processEvents();
    if (w.scrollable && w.scrollable->widget()) {
        QWidget *content = w.scrollable->widget();
        int full = content->sizeHint().height();
        w.resize(1100, std::max(height, full + 4));
        QCoreApplication::processEvents();
    }
}

void debug_widths(KorviWallet &w) {
    for (const char *n : {"form_card", "filter_card", "table_card", "actions_card"})
        if (auto *c = w.findChild<QWidget *>(n)) std::printf("%s %d\n", n, c->minimumSizeHint().width());
}

void save(const QPixmap &pm, const QString &path) {
    pm.save(path);
    std::printf("%s\n", path.toUtf8().constData());
}

void render(const QString &path, int height) {
    KorviWallet w;
    fit_column(w, height);
    if (getenv("KORVI_DEBUG_WIDTHS")) debug_widths(w);
    save(w.grab(), path);
}

// The filter in use with a toast showing; the transfer layout; the date picker
// drawn where it opens over the window.
void render_interactions(const QString &out) {
    {
        KorviWallet w;
        fit_column(w, 900);
        w.search_entry->setText("lunch");
        w.filter_wallet_menu->setCurrentText("KPay");
        w.apply_filter();
        w.show_toast(tr("toast_deleted", {{"n", 3}}), [] {});
        QCoreApplication::processEvents();
        save(w.grab(), QDir(out).filePath("main_filtered_toast.png"));
    }
    {
        KorviWallet w;
        fit_column(w, 900);
        w.type_menu->setCurrentText("Transfer");
        w.amount_entry->setText("20000");
        QCoreApplication::processEvents();
        QWidget *card = w.findChild<QWidget *>("form_card");
        save(card ? card->grab() : w.grab(), QDir(out).filePath("transfer_form.png"));
        w.open_date_picker(w.date_entry, w.date_entry);
        QCoreApplication::processEvents();
        if (QWidget *p = w._date_picker_win) {
            // The form card and what lies under the picker.
            const int top = std::max(0, w.date_entry->mapTo(&w, QPoint(0, 0)).y() - 120);
            QPixmap shot = w.grab(QRect(0, top, 1100, 520));
            QPainter painter(&shot);
            painter.drawPixmap(w.mapFromGlobal(p->pos()) - QPoint(0, top), p->grab());
            painter.end();
            save(shot, QDir(out).filePath("date_picker.png"));
        }
    }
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
    sample_ledger();
    struct Shot { const char *file; const char *dark; const char *lang; const char *compact; };
    for (auto s : {Shot{"main_light.png", "0", "en", "0"}, Shot{"main_dark.png", "1", "en", "0"},
                   Shot{"main_myanmar.png", "0", "my", "0"}, Shot{"main_compact.png", "0", "en", "1"}}) {
        set_setting("dark_mode", s.dark);
        set_setting("app_lang", s.lang);
        set_setting("compact_mode", s.compact);
        render(QDir(out).filePath(s.file), 900);
    }
    // Side windows: the exchange rates and the PIN lock, light theme.
    set_setting("dark_mode", "0");
    set_setting("app_lang", "en");
    set_setting("compact_mode", "0");
    render_interactions(out);
    {
        KorviWallet w;
        QCoreApplication::processEvents();
        if (QMenu *menu = w.open_settings_menu()) {
            QCoreApplication::processEvents();
            menu->grab().save(QDir(out).filePath("settings_menu.png"));
            menu->close();
        }
        w.show_exchange_rate_settings();
        QCoreApplication::processEvents();
        if (w.exchange_window) w.exchange_window->grab().save(QDir(out).filePath("exchange_rates.png"));
    }
    set_setting("pin_hash", hash_pin("1234").toStdString());
    {
        KorviWallet w;
        QCoreApplication::processEvents();
        if (w.lock_window) w.lock_window->grab().save(QDir(out).filePath("pin_lock.png"));
    }
    set_setting("pin_hash", "");
    return 0;
}
