// The cloud session file on a full disk: the write fails with the session
// error, the old file stays whole and readable, and no temporary file is left.
// (The file was once replaced by an empty one: the write's buffer failed to
// reach the disk and the rename went ahead.)
#include <sys/resource.h>

#include <csignal>

#include "store/store_error.h"
#include "tests/cloud/session_fixture.h"

using namespace korvi;
using korvi::testing::SessionTest;

namespace {

// Files of this process may grow to `bytes` at most while it lives; a write
// past that fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_old_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_old_handler)(int) = nullptr;
};

TEST_F(SessionTest, AFullDiskKeepsTheOldSessionFileWhole) {
    save_cloud_session("first@example.com", "token-one", true);
    const QByteArray before = read_raw();
    ASSERT_FALSE(before.isEmpty());
    forget_cached_cloud_session();
    ASSERT_TRUE(load_cloud_session()) << before.toStdString();

    // Room for a few bytes of the new file at each size, none for all of it.
    for (rlim_t room : {rlim_t(0), rlim_t(1), rlim_t(16), rlim_t(before.size() / 2)}) {
        std::string error;
        {
            FileSizeLimit limit(room);
            try {
                save_cloud_session("second@example.com", "token-two-which-is-longer", false);
            } catch (const StoreError &e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, "Could not save the cloud session") << room;
        EXPECT_EQ(read_raw(), before) << room;
        forget_cached_cloud_session();
        auto session = load_cloud_session();
        ASSERT_TRUE(session) << room;
        EXPECT_EQ(session->email, "first@example.com");
        EXPECT_EQ(session->token, "token-one");
        EXPECT_TRUE(is_cloud_mode());
        const QStringList files = QDir(QFileInfo(session_path()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files.filter(QFileInfo(session_path()).fileName()).size(), 1) << files.join(", ").toStdString();
    }
    // With room again the next write goes through.
    EXPECT_TRUE(set_cloud_mode(false));
    forget_cached_cloud_session();
    EXPECT_FALSE(is_cloud_mode());
}

}  // namespace
