// Entry times as the list shows them, local and (UTC -> Yangon) cloud.
#include <gtest/gtest.h>

#include "cloud/session.h"
#include "store/entry_time.h"
#include "store/ledger.h"
#include "store/store_error.h"
#include "tests/support/temp_app_data.h"

using namespace korvi;

// Without a saved cloud session, the stamp's clock time is shown as written: 00:05 gives 12:05 AM,
// and 14:30:05 gives 2:30 PM with no leading zero and no seconds. Only the space-separated form is
// read. A 'T' separator, seconds of 60 or more, an empty string and no value all give an em dash.
TEST(EntryTime, LocalStampsShowAsWritten) {
    korvi::testing::TempAppData data;
    struct Case { std::optional<std::string> in; const char *want; };
    for (const auto &c : std::vector<Case>{{"2024-03-07 00:05:00", "12:05 AM"},
                                           {"2024-03-07 12:00:00", "12:00 PM"},
                                           {"2024-03-07 14:30:05", "2:30 PM"},
                                           {"2024-03-07T00:05:00", "\u2014"},
                                           {"2024-03-07 12:00:59", "12:00 PM"},
                                           {"2024-03-07 12:00:60", "\u2014"},  // no such clock time
                                           {"2024-03-07 12:00:61", "\u2014"},
                                           {"", "\u2014"},
                                           {std::nullopt, "\u2014"}})
        EXPECT_EQ(format_entry_time_12h(c.in), c.want) << c.in.value_or("<none>");
}

TEST(EntryTime, CloudStampsAreUtcShownInYangonTime) {
    korvi::testing::TempAppData data;
    save_cloud_session("a@b.c", "tok", true);
    ASSERT_TRUE(is_cloud_mode());
    // 20:15 UTC plus Yangon's six and a half hours is 26:45, which shows as 2:45 AM on the next
    // day; the date check below confirms the day.
    EXPECT_EQ(format_entry_time_12h(std::string("2024-03-07 20:15:00")), "2:45 AM");
    EXPECT_EQ(format_entry_time_12h(std::string("2024-03-07 20:15:60")), "\u2014");
    // Seconds past 59 are refused before any zone shift, so no display time comes back.
    EXPECT_FALSE(_created_at_for_display("2024-03-07 20:15:61"));
    auto shown = _created_at_for_display("2024-03-07 20:15:00");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->date(), QDate(2024, 3, 8));
    // Until the cloud store is connected, cloud mode refuses with a clear error.
    EXPECT_THROW(get_wallets(), StoreError);
    clear_cloud_session();
}
