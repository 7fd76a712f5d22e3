// The real program under a real X server, with the application's own rules
// for windows (quit on the last window, focus): start, the PIN gate, exit.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QThread>

#include "store/schema.h"
#include "store/settings.h"
#include "tests/app/x_session.h"

using korvi::testing::XSession;
using korvi::testing::free_port;

namespace {

const QString MAIN_TITLE = QStringLiteral("^Korvi Wallet  v");
const QString LOCK_TITLE = QStringLiteral("^Enter PIN$");
const QString TOUR_TITLE = QStringLiteral("^Welcome$");

class ProgramGates : public ::testing::Test {
protected:
    explicit ProgramGates(XSession::Frames frames = XSession::Frames::None) : x_(frames) {}
    void SetUp() override {
        ASSERT_FALSE(x_.display().isEmpty()) << x_.failure().toStdString();
        korvi::init_db();
        korvi::set_setting("onboarding_done", "1");  // the tour has a case of its own
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    void start() {
        auto env = QProcessEnvironment::systemEnvironment();  // APPDATA is this test's folder
        env.insert("DISPLAY", x_.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("KORVI_HEADLESS_DIALOGS", "1");
        env.insert("KORVIWALLET_PORT", QString::number(port_));
        program_.setProcessEnvironment(env);
        program_.start(KORVIWALLET_EXE, {});
        ASSERT_TRUE(program_.waitForStarted(10000));
    }
    // What to print when a window did not come: the program's state and output.
    std::string program_state() {
        const bool running = program_.state() != QProcess::NotRunning;
        return std::string(running ? "program running" : "program ended with " + std::to_string(program_.exitCode())) +
               ", display " + x_.display().toStdString() + ", windows: " +
               x_.all_window_names().join(" | ").toStdString() + ", stderr: " +
               program_.readAllStandardError().toStdString();
    }
    // Still running after the event loop had time to act on what just happened.
    bool stays_running() { return !program_.waitForFinished(1500); }
    bool ends_with_status_0() {
        return program_.waitForFinished(15000) && program_.exitStatus() == QProcess::NormalExit &&
               program_.exitCode() == 0;
    }
    static void set_pin(const QString &pin) {
        korvi::set_setting("pin_hash",
                           QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString());
    }

    XSession x_;
    QProcess program_;
    int port_ = free_port();
};

TEST_F(ProgramGates, SetPinRestartWrongPinEscapeThenRightPinOpensTheWindow) {
    // First start without a PIN: the window shows at once; its close ends the program.
    start();
    QString main_id = x_.wait_for_window(MAIN_TITLE);
    ASSERT_FALSE(main_id.isEmpty()) << program_state();
    EXPECT_TRUE(x_.visible_windows(LOCK_TITLE).isEmpty());
    // The program's icon, read from the file beside it, on its window.
    EXPECT_TRUE(x_.icon_sides(main_id).contains(32));
    ASSERT_TRUE(x_.send_close(main_id));
    ASSERT_TRUE(ends_with_status_0()) << program_.readAllStandardError().toStdString();

    set_pin("1234");
    start();
    const QString lock_id = x_.wait_for_window(LOCK_TITLE);
    ASSERT_FALSE(lock_id.isEmpty()) << program_state();
    EXPECT_TRUE(x_.visible_windows(MAIN_TITLE).isEmpty());
    EXPECT_TRUE(x_.icon_sides(lock_id).contains(32));  // every window it opens

    x_.type("9999");
    x_.key("Return");
    x_.key("Escape");
    ASSERT_TRUE(stays_running()) << program_.readAllStandardError().toStdString();
    EXPECT_FALSE(x_.visible_windows(LOCK_TITLE).isEmpty());
    EXPECT_TRUE(x_.visible_windows(MAIN_TITLE).isEmpty());

    x_.type("1234");
    x_.key("Return");
    main_id = x_.wait_for_window(MAIN_TITLE);
    ASSERT_FALSE(main_id.isEmpty()) << program_.readAllStandardError().toStdString();
    EXPECT_TRUE(x_.wait_until_gone(LOCK_TITLE));
    ASSERT_TRUE(stays_running());
    EXPECT_FALSE(x_.visible_windows(MAIN_TITLE).isEmpty());

    ASSERT_TRUE(x_.send_close(main_id));
    EXPECT_TRUE(ends_with_status_0());
}

TEST_F(ProgramGates, ClosingTheLockWindowEndsTheProgramWithoutTheMainWindow) {
    set_pin("1234");
    start();
    QString lock_id = x_.wait_for_window(LOCK_TITLE);
    ASSERT_FALSE(lock_id.isEmpty()) << program_state();
    ASSERT_TRUE(x_.send_close(lock_id));
    EXPECT_TRUE(ends_with_status_0());
    EXPECT_EQ(korvi::get_setting("win_geometry", "").value_or(""), "");  // the main window never lived
}

TEST_F(ProgramGates, TheTourWaitsBehindThePinAndATitleBarCloseBringsItBackNextStart) {
    korvi::set_setting("onboarding_done", "");
    set_pin("1234");
    start();
    ASSERT_FALSE(x_.wait_for_window(LOCK_TITLE).isEmpty()) << program_state();
    ASSERT_TRUE(stays_running());  // well past the tour's 400 ms
    EXPECT_TRUE(x_.visible_windows(TOUR_TITLE).isEmpty());

    x_.type("1234");
    x_.key("Return");
    QString main_id = x_.wait_for_window(MAIN_TITLE);
    ASSERT_FALSE(main_id.isEmpty()) << program_state();
    QString tour_id = x_.wait_for_window(TOUR_TITLE);
    ASSERT_FALSE(tour_id.isEmpty()) << program_state();
    ASSERT_TRUE(x_.send_close(tour_id));
    EXPECT_TRUE(x_.wait_until_gone(TOUR_TITLE));
    ASSERT_TRUE(stays_running());  // the main window stays
    EXPECT_FALSE(x_.visible_windows(MAIN_TITLE).isEmpty());
    EXPECT_EQ(korvi::get_setting("onboarding_done", "").value_or(""), "");
    ASSERT_TRUE(x_.send_close(main_id));
    ASSERT_TRUE(ends_with_status_0()) << program_.readAllStandardError().toStdString();

    korvi::set_setting("pin_hash", "");
    start();
    ASSERT_FALSE(x_.wait_for_window(TOUR_TITLE).isEmpty()) << program_state();
    main_id = x_.wait_for_window(MAIN_TITLE);
    ASSERT_FALSE(main_id.isEmpty()) << program_state();
    ASSERT_TRUE(x_.send_close(main_id));
    EXPECT_TRUE(ends_with_status_0());
}

// Under a window manager that frames windows, as on a desktop.
class FramedProgram : public ProgramGates {
protected:
    FramedProgram() : ProgramGates(XSession::Frames::WindowManager) {}

    // Starts the program, waits for its window and closes it with the title-bar button.
    std::string run_once() {
        start();
        QString id = x_.wait_for_window(MAIN_TITLE);
        if (id.isEmpty() || !x_.send_close(id) || !ends_with_status_0()) return "failed";
        return korvi::get_setting("win_geometry", "").value_or("");
    }
};

TEST_F(FramedProgram, RestartsWithoutAMoveKeepTheSavedGeometry) {
    korvi::set_setting("win_geometry", "900x600+100+100");
    EXPECT_EQ(run_once(), "900x600+100+100");
    EXPECT_EQ(run_once(), "900x600+100+100");
}

}  // namespace
