// Renders the main window (light, dark, Myanmar, compact) to PNG files, over a
// small sample ledger on a fixed day, for review in docs/screenshots.
//
//   QT_QPA_PLATFORM=offscreen korvi_screenshots <output folder>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cstdio>

#include "app/constants.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "store/schema.h"
#include "store/settings.h"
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
}

void render(const QString &path, int height) {
    KorviWallet w;
    w.resize(1100, height);
    w.show();
    QCoreApplication::processEvents();
    // The whole column, not only what fits in the window.
    if (w.scrollable && w.scrollable->widget()) {
        QWidget *content = w.scrollable->widget();
        int full = content->sizeHint().height();
        w.resize(1100, std::max(height, full + 4));
        QCoreApplication::processEvents();
    }
    w.grab().save(path);
    std::printf("%s\n", path.toUtf8().constData());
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
