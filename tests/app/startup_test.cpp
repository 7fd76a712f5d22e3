// Start-up pieces: folders, the port setting, the data files, the
// single-instance lock, the crash record, and the real program answering its
// flags, refusing a second copy or crashing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <thread>

#include "app/constants.h"
#include "app/crash_log.h"
#include "app/single_instance.h"
#include "store/paths.h"
#include "tests/support/temp_app_data.h"

using namespace korvi;

namespace {

// Restores one environment variable when the test ends.
class EnvGuard {
public:
    // Records at construction whether the variable was set and its old value, so unset and
    // set-to-empty are told apart on restore.
    explicit EnvGuard(const char *name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~EnvGuard() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
        // Paths are worked out from the environment by init_app_paths, so they are worked out
        // again for the restored values.
        init_app_paths();
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

int free_port() {
    // Listening on port 0 lets the system pick a free port, which is released when the server is
    // destroyed on return.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

TEST(Constants, PortSettingFallsBackTo47391) {
    struct Case { const char *value; int want; };
    // Surrounding spaces are accepted and 1 to 65535 is kept; zero, out-of-range, negative,
    // non-numeric, empty or decimal text gives 47391.
    for (auto c : {Case{"5000", 5000}, Case{" 6000 ", 6000}, Case{"1", 1}, Case{"65535", 65535}, Case{"0", 47391},
                   Case{"65536", 47391}, Case{"-4", 47391}, Case{"abc", 47391}, Case{"", 47391}, Case{"12.5", 47391}})
        EXPECT_EQ(parse_port(c.value), c.want) << c.value;
}

TEST(Constants, AppDataFolderFromAppdataElseXdgDataHome) {
    EnvGuard appdata("APPDATA"), xdg("XDG_DATA_HOME");
    QTemporaryDir dir;
    qputenv("APPDATA", (dir.path() + "/roaming").toUtf8());
    init_app_paths();
    EXPECT_EQ(app_data_dir(), dir.path() + "/roaming/KorviWallet");
    EXPECT_TRUE(QFileInfo(app_data_dir()).isDir());
    EXPECT_EQ(db_file(), app_data_dir() + "/tracker.db");
    EXPECT_EQ(cloud_session_file(), app_data_dir() + "/cloud_session.json");
    EXPECT_EQ(backup_dir(), app_data_dir() + "/backups");

    // Once APPDATA is unset, XDG_DATA_HOME is the fallback, and init_app_paths creates the folder
    // there too.
    qunsetenv("APPDATA");
    qputenv("XDG_DATA_HOME", (dir.path() + "/xdg").toUtf8());
    init_app_paths();
    EXPECT_EQ(app_data_dir(), dir.path() + "/xdg/KorviWallet");
    EXPECT_TRUE(QFileInfo(app_data_dir()).isDir());
}

TEST(Constants, DataFilesBesideTheProgramElseInTheInstalledDataFolder) {
    QTemporaryDir dir;
    // Installed: <prefix>/bin/korviwallet reads <prefix>/share/korviwallet.
    QDir().mkpath(dir.path() + "/usr/bin");
    // With no resources folder beside bin, the data folder is found as share/korviwallet next to
    // bin.
    EXPECT_EQ(resource_folder(dir.path() + "/usr/bin"), dir.path() + "/usr/share/korviwallet");
    // A build tree keeps them in a folder beside the program.
    QDir().mkpath(dir.path() + "/build/app/resources");
    // A resources folder beside the program is taken first.
    EXPECT_EQ(resource_folder(dir.path() + "/build/app"), dir.path() + "/build/app/resources");
}

TEST(Constants, WindowIconFileHoldsEverySizeTheToolkitReads) {
    // The icon the build renders for the window; Qt reads its PNG entries.
    QImageReader reader(QStringLiteral(KORVI_ICON_FILE));
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    QList<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << i;
        EXPECT_EQ(image.width(), image.height());
        EXPECT_TRUE(image.hasAlphaChannel());
        sides << image.width();
    }
    // Every entry must be square with alpha, and the sides must come in this order.
    EXPECT_EQ(sides, (QList<int>{16, 24, 32, 48, 64, 256}));
}

TEST(SingleInstance, SecondLockOnTheSamePortFails) {
    int port = free_port();
    {
        // The handle holds the port for as long as it lives in this block.
        auto first = ensure_single_instance(port);
        ASSERT_TRUE(first);
        EXPECT_FALSE(ensure_single_instance(port));
        EXPECT_TRUE(ensure_single_instance(free_port()));  // another port is another instance
    }
    // Once the handle has been destroyed, the same port can be locked again.
    EXPECT_TRUE(ensure_single_instance(port));  // released with the handle
}

TEST(SingleInstance, AnyListenerOnThePortCounts) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress("127.0.0.1"), 0));
    // A listener that is not the program still makes the port count as taken.
    EXPECT_FALSE(ensure_single_instance(other.serverPort()));
}

TEST(CrashLog, RecordShape) {
    // A fixed time and system make the record exactly comparable: a line of 60 '=' opens each
    // record and 60 '-' separates the header from the text.
    QString rec = crash_record(QDateTime(QDate(2024, 3, 7), QTime(14, 30, 5)), "Windows", "10", "Boom\n");
    EXPECT_EQ(rec, "\n" + QString(60, '=') + "\nKorviWallet 6.0.6 (Pelorin)  \u00b7  2024-03-07 14:30:05  \u00b7  Windows 10\n" +
                       QString(60, '-') + "\nBoom\n");
    QString what = describe_exception(std::make_exception_ptr(std::runtime_error("disk is full")));
    EXPECT_TRUE(what.contains("std::runtime_error: disk is full")) << what.toStdString();
}

// External names: the call chain is read from exported symbols.
namespace crash_probe {
// noinline keeps each function in its own frame, so both names show in the trace.
[[gnu::noinline]] void fail_opening_ledger() { throw std::runtime_error("disk is full"); }
[[gnu::noinline]] void start_ledger() {
    fail_opening_ledger();
    asm volatile("");  // keeps the call a call, not a jump
}
}  // namespace crash_probe

TEST(CrashLog, RecordCarriesTheCallsThatLedToTheThrow) {
    // Runs the throw through the given runner and describes the exception it caught.
    auto described_from = [](auto run) {
        std::exception_ptr error;
        run([&] {
            try {
                crash_probe::start_ledger();
            } catch (...) {
                error = std::current_exception();
            }
        });
        return describe_exception(error);
    };
    // Thrown here, and thrown on a worker but reported on this thread.
    for (QString what : {described_from([](auto fn) { fn(); }),
                         described_from([](auto fn) { std::thread(fn).join(); })}) {
        int inner = what.indexOf("  at crash_probe::fail_opening_ledger() +0x");
        int outer = what.indexOf("  at crash_probe::start_ledger() +0x");
        EXPECT_GE(inner, 0) << what.toStdString();
        // The innermost call is listed first, before its caller.
        EXPECT_GT(outer, inner) << what.toStdString();
        EXPECT_TRUE(what.endsWith("\nstd::runtime_error: disk is full\n")) << what.toStdString();
    }
}

TEST(CrashLog, AppendsAndFallsBackToAppDataWhenExeFolderIsUnwritable) {
    korvi::testing::TempAppData data;
    QTemporaryDir exe;
    QString first = append_crash_record("one", exe.path());
    QString second = append_crash_record("two", exe.path());
    EXPECT_EQ(first, QDir::toNativeSeparators(exe.path() + "/crash_log.txt"));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    // Records are counted by their separator lines: two appends give two.
    EXPECT_EQ(text.count(QString(60, '=')), 2);
    EXPECT_TRUE(text.endsWith("two"));
    EXPECT_EQ(second, first);

    // A folder that does not exist cannot be written to, so the record goes to the app data folder
    // instead.
    QString fallback = append_crash_record("three", exe.path() + "/missing/folder");
    EXPECT_EQ(fallback, QDir::toNativeSeparators(app_data_dir() + "/crash_log.txt"));
    EXPECT_TRUE(QFileInfo::exists(app_data_dir() + "/crash_log.txt"));
}

// The real program, its boxes printed to standard error.
class ProgramTest : public ::testing::Test {
protected:
    QProcessEnvironment env() {
        auto e = QProcessEnvironment::systemEnvironment();
        // Points the program's data into a temporary folder, and each fixture has its own port, so
        // runs never share a lock or a database.
        e.insert("APPDATA", data_.path());
        e.insert("KORVI_HEADLESS_DIALOGS", "1");
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("KORVIWALLET_PORT", QString::number(port_));
        return e;
    }
    struct Result { int code; QString err; };
    Result run() {
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(KORVIWALLET_EXE, {});
        // EXPECT rather than ASSERT, so run still returns its result when the wait fails.
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir data_;
    int port_ = free_port();
};

TEST_F(ProgramTest, SecondCopyIsRefusedWithoutTouchingTheDatabase) {
    // Holding the lock on the program's port makes it see another running copy.
    auto held = ensure_single_instance(port_);
    ASSERT_TRUE(held);
    auto r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains("[error] Already running: Dalvo Wallet is already open.")) << r.err.toStdString();
    // The refused copy must not create the database file.
    EXPECT_FALSE(QFileInfo::exists(data_.path() + "/KorviWallet/tracker.db"));
}

TEST_F(ProgramTest, FailedStartAppendsOneCrashRecordAndShowsItsPath) {
    QDir().mkpath(data_.path() + "/KorviWallet");
    QFile db(data_.path() + "/KorviWallet/tracker.db");
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' where the database should be make init_db throw.
    db.write(QByteArray(4096, 'x'));
    db.close();

    QString log = QFileInfo(KORVIWALLET_EXE).absolutePath() + "/crash_log.txt";
    auto records = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).count(QString(60, '=')) : 0;
    };
    // The log beside the program may already hold records from earlier runs, so only the increase
    // is checked.
    int before = records();
    auto r = run();
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(records(), before + 1);
    EXPECT_TRUE(r.err.contains("[error] Crash: App crashed.\n\nError log saved to:\n" + QDir::toNativeSeparators(log)))
        << r.err.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The text after the last separator is the newest record.
    QString last = QString::fromUtf8(f.readAll()).section(QString(60, '='), -1);
    EXPECT_TRUE(QRegularExpression("^\\nKorviWallet 6\\.0\\.6 \\(Pelorin\\)  \u00b7  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  \u00b7  \\S+ \\S+\\n-{60}\\n")
                    .match(last)
                    .hasMatch())
        << last.toStdString();
    EXPECT_TRUE(last.contains("file is not a database")) << last.toStdString();
    EXPECT_TRUE(last.contains("  at korvi::init_db() +0x")) << last.toStdString();
}

// --help and --version print and end before anything starts: with no
// display, a held single-instance lock and an empty data folder, the program
// answers, shows no box and leaves the folder empty.
TEST_F(ProgramTest, HelpAndVersionAnswerWithoutAWindowOrTheLedger) {
    // Holding the lock shows that the flags are answered before the single-instance check.
    auto held = ensure_single_instance(port_);
    ASSERT_TRUE(held);
    struct Case { QStringList args; QString start; };
    // The last case puts a toolkit option before --version and still expects only the version.
    for (const auto &c : {Case{{"--version"}, "KorviWallet 6.0.6 (Pelorin)\n"},
                          Case{{"--help"}, "Usage: korviwallet [--help | --version]\n"},
                          Case{{"-h"}, "Usage: korviwallet"},
                          Case{{"-style", "fusion", "--version"}, "KorviWallet 6.0.6 (Pelorin)\n"}}) {
        auto e = env();
        // With no platform or display set, no window could open.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "KORVI_HEADLESS_DIALOGS"})
            e.remove(name);
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(KORVIWALLET_EXE, c.args);
        ASSERT_TRUE(p.waitForFinished(30000)) << c.args.join(' ').toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(out.startsWith(c.start)) << out.toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString());
    }
    // Nothing at all may be written to the data folder, hidden files included.
    EXPECT_TRUE(QDir(data_.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}
