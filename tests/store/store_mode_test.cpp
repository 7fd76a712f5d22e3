// The store's mode comes from the installed probe, read at every call, and is
// local without one (a program that links no session code).
#include "store/entry_time.h"
#include "store/ledger.h"
#include "store/store_mode.h"
#include "tests/store/ledger_fixture.h"

namespace korvi::testing {
namespace {

bool probe_answer = false;

class StoreModeTest : public LedgerTest {
protected:
    // This binary links the session code, whose probe is put back afterwards.
    void SetUp() override {
        LedgerTest::SetUp();
        installed_ = set_store_mode_probe(nullptr);
    }
    void TearDown() override {
        set_store_mode_probe(installed_);
        LedgerTest::TearDown();
    }
    StoreModeProbe installed_ = nullptr;
};

TEST_F(StoreModeTest, DispatchAndEntryTimesFollowTheProbe) {
    const StoreModeProbe variable = [] { return probe_answer; };
    struct Case {
        const char *what;
        StoreModeProbe probe;
        bool answer;
        bool cloud;
    };
    const Case cases[] = {
        {"no probe", nullptr, true, false},
        {"probe says cloud", variable, true, true},
        {"same probe now says local", variable, false, false},
        {"same probe says cloud again", variable, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_store_mode_probe(c.probe);
        probe_answer = c.answer;
        EXPECT_EQ(store_is_cloud_mode(), c.cloud);
        // The cloud store answers in cloud mode: it has no reorder.
        EXPECT_EQ(error_of([] { reorder_wallets({}); }), c.cloud ? "Reorder isn't available in cloud sync mode." : "");
        // Cloud stamps are UTC, shown in Yangon: the evening is the next morning.
        auto shown = _created_at_for_display("2024-03-07 20:15:00");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->date(), c.cloud ? QDate(2024, 3, 8) : QDate(2024, 3, 7));
    }
}

}  // namespace
}  // namespace korvi::testing
