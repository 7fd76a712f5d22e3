#pragma once
// A fresh ledger in a temporary application-data folder, with a fixed clock.

#include <gtest/gtest.h>

#include <memory>

#include "store/clock.h"
#include "store/db.h"
#include "store/rates.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "tests/support/temp_app_data.h"

namespace korvi::testing {

// The message of the StoreError that `fn` raises, or "" when it raises none.
template <typename Fn>
std::string error_of(Fn fn) {
    try {
        fn();
    } catch (const StoreError &e) {
        return e.what();
    }
    return "";
}


class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5)));
        set_clock(clock_);
        clear_rate_cache();
        init_db();
    }
    void TearDown() override { clear_rate_cache(); }

    void set_now(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0) {
        clock_->set(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
    }

    static std::int64_t count(const char *sql) {
        Db db;
        return db.scalar_int(sql);
    }

    TempAppData app_data_;
    std::shared_ptr<FixedClock> clock_;
};

}  // namespace korvi::testing
