/*
 * Gives each widget test its own app data folder, fixed clock, fresh database and recording
 * dialogs before any window is built. TearDown drops the window and flushes its pending deletes
 * before it clears the dialogs seam and the data folder.
 */
#include "tests/ui/ui_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include "app/strings.h"
#include "app/theme.h"
#include "cloud/session.h"
#include "store/clock.h"
#include "store/schema.h"
#include "store/settings.h"

namespace korvi::testing {

void UiTest::SetUp() {
    data_ = std::make_unique<TempAppData>();
    forget_cached_cloud_session();
    set_clock(std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 15), QTime(10, 0))));
    init_db();
    set_setting("onboarding_done", "1");  // the first-run tour has its own tests
    auto fake = std::make_unique<FakeDialogs>();
    // The raw pointer is taken before ownership passes to set_dialogs, so tests can still read the
    // recorded boxes afterwards.
    boxes_ = fake.get();
    set_dialogs(std::move(fake));
    apply_theme(false);
    set_app_lang("en");
}

void UiTest::TearDown() {
    win_.reset();
    pump();
    set_dialogs(nullptr);
    apply_theme(false);
    set_app_lang("en");
    data_.reset();
}

KorviWallet &UiTest::window() {
    if (!win_) {
        win_ = std::make_unique<KorviWallet>();
        pump();
    }
    return *win_;
}

void UiTest::reopen() {
    if (win_) win_->close();
    win_.reset();
    pump();
    window();
}

// Three rounds, because deleting a widget can post further events or deletions; each processEvents
// pass is capped at 5 ms.
void UiTest::pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

bool UiTest::wait_until(const std::function<bool()> &pred, int timeout_ms) {
    return QTest::qWaitFor(pred, timeout_ms);
}

void UiTest::click(QAbstractButton *b) {
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    pump();
}

}  // namespace korvi::testing
