// Entry point: one copy per user, database ready, daily backup, main window.
#include <QApplication>
#include <QDir>

#include "app/constants.h"
#include "app/crash_log.h"
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/backups.h"
#include "store/schema.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    korvi::init_app_paths();
    // The palette and the language are set before the try block, so every dialog below has a look
    // and a language, including the "Already running" box.
    korvi::apply_theme(false);
    korvi::set_app_lang("en");
    try {
        // `lock` must stay alive until app.exec() returns, because its destructor closes the
        // listening socket and frees the port for the next launch.
        auto lock = korvi::ensure_single_instance();
        if (!lock) {
            korvi::dialogs().error(nullptr, "Already running", "Dalvo Wallet is already open.");
            // A second copy exits with 0; it is not treated as a failure.
            return 0;
        }
        korvi::init_db();
        korvi::auto_backup();
        korvi::KorviWallet window;
        window.show();
        return app.exec();
    } catch (...) {
        // Covers init_db, the backup, building the window and the whole event loop; the record
        // goes into the executable's directory and its path is shown.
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
