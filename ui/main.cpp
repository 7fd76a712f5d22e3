// Entry point: --help and --version answered before anything starts; then
// one copy per user, database ready, daily backup, main window.
#include <QApplication>
#include <QDir>

#include <cstdio>

#include "app/command_line.h"
#include "app/crash_log.h"
#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "ui/main_window.h"
#include "app/constants.h"
#include "app/single_instance.h"
#include "app/strings.h"
#include "app/theme.h"
#include "cloud/heartbeat.h"
#include "cloud/service_urls.h"
#include "store/backups.h"
#include "store/paths.h"
#include "store/schema.h"

int main(int argc, char **argv) {
    if (const auto answer = korvi::answer_command_line(argc, argv)) {
        std::fwrite(answer->text.data(), 1, answer->text.size(), stdout);
        return std::fflush(stdout) == 0 ? answer->exit_code : 1;
    }
    // Every event runs inside the callback guard (report_callback_exception).
    korvi::KorviApplication app(argc, argv);
    // Ties the windows to the desktop entry (and its icon) on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVI_APP_ID));
    korvi::init_app_paths();
    korvi::apply_theme(false);
    korvi::install_look();
    korvi::set_app_lang("en");
    try {
        auto lock = korvi::ensure_single_instance();
        if (!lock) {
            korvi::dialogs().error(nullptr, "Already running", "Dalvo Wallet is already open.");
            return 0;
        }
        korvi::init_db();
        korvi::auto_backup();
        // The daily usage ping on a thread of its own; leaving this scope stops
        // it without waiting for the network.
        std::jthread usage_ping = korvi::start_heartbeat(
            {.url = korvi::heartbeat_url().toStdString(),
             .version = korvi::APP_VERSION,
             .codename = korvi::APP_CODENAME,
             .os = (korvi::os_name() + ' ' + korvi::os_release()).toStdString()});
        // The window shows itself through the PIN gate; closing it (or the
        // lock window) ends the loop.
        korvi::KorviWallet window;
        return app.exec();
    } catch (...) {
        QString path = korvi::append_crash_record(korvi::describe_exception(std::current_exception()),
                                                  QCoreApplication::applicationDirPath());
        try {
            korvi::dialogs().error(nullptr, "Crash", "App crashed.\n\nError log saved to:\n" + path);
        } catch (...) {
            // The window system may be gone; the record is written.
        }
        return 1;
    }
}
