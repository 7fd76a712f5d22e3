// The real program under a real X server signs in through its account window
// against a korvi-cloud on loopback, with the keyboard as a user would.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "cloud/session.h"
#include "store/ledger.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/app/x_session.h"
#include "tests/server/cloud_fixture.h"

namespace {

using korvi::testing::XSession;
using korvi::testing::free_port;
namespace svc = korvi::cloud::testing;

const QString MAIN_TITLE = QStringLiteral("^Korvi Wallet  v");
const QString SIGN_IN_TITLE = QStringLiteral("^Sign in \\(Paid\\)$");

bool wait_for(const std::function<bool()> &pred, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(100);
    }
    return true;
}

TEST(CloudSignInX11, TheAccountWindowSignsInAndTheProgramAsksAboutTheUpload) {
    XSession x;
    ASSERT_FALSE(x.display().isEmpty()) << x.failure().toStdString();
    QTemporaryDir keys;
    qputenv("KORVI_KEY_DIR", (keys.path() + "/keys").toUtf8());  // the program inherits it
    korvi::init_db();
    korvi::set_setting("onboarding_done", "1");
    korvi::add_transaction("2024-03-15", "Income", "Salary", 5000, std::nullopt, "Cash", "Ks");
    svc::TestDatabase db(svc::Store::sqlite);
    svc::add_user(db, "alice@example.com", "alice-pass");
    svc::ServerProcess server(db);

    QProcess program;
    auto env = QProcessEnvironment::systemEnvironment();  // APPDATA is this test's folder
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KORVI_HEADLESS_DIALOGS", "1");  // every question answered "no"
    env.insert("KORVIWALLET_PORT", QString::number(free_port()));
    env.insert("KORVI_SERVICE_ORIGIN", QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    program.setProcessEnvironment(env);
    program.start(KORVIWALLET_EXE, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString main_id = x.wait_for_window(MAIN_TITLE);
    ASSERT_FALSE(main_id.isEmpty()) << x.all_window_names().join(" | ").toStdString();

    // The account button comes early in the focus chain, before the settings
    // button: Tab until Space opens the account window.
    QString sign_in_id;
    for (int tabs = 0; tabs < 6 && sign_in_id.isEmpty(); ++tabs) {
        x.key("Tab");
        x.key("space");
        sign_in_id = x.wait_for_window(SIGN_IN_TITLE, 1500);
    }
    ASSERT_FALSE(sign_in_id.isEmpty()) << x.all_window_names().join(" | ").toStdString();
    QThread::msleep(500);  // brought to the front (and given the keyboard) 50 ms after it opens
    // The e-mail field has the focus; the Show button takes none.
    x.type("Alice@Example.com");
    x.key("Tab");
    x.type("alice-pass");
    x.key("Tab");
    x.key("space");  // Login

    ASSERT_TRUE(wait_for([] { return korvi::load_cloud_session().has_value(); }))
        << program.readAllStandardError().toStdString() << "\nservice: " << server.log();
    const auto session = korvi::load_cloud_session();
    EXPECT_EQ(session->email, "alice@example.com");
    EXPECT_FALSE(session->cloud_mode);
    EXPECT_TRUE(x.wait_until_gone(SIGN_IN_TITLE));
    // The decision after sign-in asks the service, then about the upload.
    EXPECT_NE(server.log_with({"GET /korviwallet/api/migrate/status 200"}).find("migrate/status 200"),
              std::string::npos);
    QByteArray err;
    EXPECT_TRUE(wait_for([&] {
        program.waitForReadyRead(100);  // QProcess reads only inside a wait here
        err += program.readAllStandardError();
        return err.contains("Upload to Cloud?");
    })) << err.toStdString();
    EXPECT_TRUE(err.contains("(6 wallets, 9 categories, 1 transactions, 0 debts, 0 budgets)")) << err.toStdString();
    EXPECT_FALSE(korvi::is_cloud_mode());

    ASSERT_TRUE(x.send_close(main_id));
    EXPECT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0);
    korvi::clear_cloud_session();
    qunsetenv("KORVI_KEY_DIR");
}

}  // namespace
