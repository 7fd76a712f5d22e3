// PIN gate, PIN settings and the exchange-rate window.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/strings.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "tests/ui/ui_fixture.h"
#include "ui/windows/pin.h"
#include "ui/windows/pin_lock.h"
#include "ui/windows/pin_settings.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// The Myanmar-digit form of 1234; the tests expect it to be saved and to unlock exactly like the
// ASCII form.
const QString MY_1234 = QStringLiteral("၁၂၃၄");

}  // namespace

TEST(PinRules, ValidityAndHash) {
    struct Case { QString pin; bool valid; };
    // Surrounding spaces pass and inner spaces fail; four digits in Myanmar, Arabic-Indic or
    // fullwidth script count as valid, while letters and any length other than four do not.
    const Case cases[] = {{"1234", true},  {" 1234 ", true}, {MY_1234, true},   {"١٢٣٤", true},
                          {"123", false},  {"12345", false}, {"12a4", false},   {"", false},
                          {"12 34", false}, {"１２３４", true}};
    for (const auto &c : cases) EXPECT_EQ(is_valid_pin(c.pin), c.valid) << c.pin.toStdString();
    EXPECT_EQ(hash_pin("1234"), "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
    // A Myanmar-digit PIN still hashes to 64 lowercase hex characters, but to a different hash
    // than 1234, so hash_pin does not normalise by itself; the save and unlock paths do that.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(hash_pin(MY_1234)).hasMatch());
    EXPECT_NE(hash_pin(MY_1234), hash_pin("1234"));
}

TEST_F(UiTest, NoPinShowsTheWindowWithoutALock) {
    auto &w = window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lock_window(), nullptr);
}

TEST_F(UiTest, PinSettingsSaveNormalisedAndTheGateUnlocksInEitherDigitForm) {
    struct Case { QString typed_at_save; QString wrong; QString right; };
    // Saved on one keyboard layout, typed on the other: the same PIN.
    const Case cases[] = {{" 1234 ", "1243", MY_1234}, {MY_1234, "၁၂၄၃", " 1234"}};
    // Each pass clears the stored hash and reopens, so the dialog starts in the no-PIN state; the
    // first case saves ASCII and unlocks with Myanmar digits, the second the reverse.
    for (const auto &c : cases) {
        set_setting("pin_hash", "");
        reopen();
        window().windows().show_pin_settings();
        auto *dlg = find<QDialog>("pin_settings_window");
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->findChild<QLabel *>("pin_status")->text(), "No PIN set.");
        EXPECT_EQ(dlg->findChild<QPushButton *>("pin_remove_btn"), nullptr);
        dlg->findChild<QLineEdit *>("new_pin_entry")->setText(c.typed_at_save);
        click(dlg->findChild<QPushButton *>("pin_save_btn"));
        // Whatever digit form or spacing was typed, the stored hash is that of the plain ASCII
        // 1234.
        EXPECT_EQ(QString::fromStdString(get_setting("pin_hash").value_or("")), hash_pin("1234"));
        EXPECT_EQ(find<QDialog>("pin_settings_window"), nullptr);
        EXPECT_EQ(toasts()->current_text(), "✓ PIN updated");

        // Next start: locked.
        reopen();
        auto &w = window();
        // With a hash stored, the main window stays hidden and only the lock window is shown.
        EXPECT_FALSE(w.isVisible());
        ASSERT_NE(w.lock_window(), nullptr);
        EXPECT_TRUE(w.lock_window()->isVisible());
        EXPECT_EQ(w.lock_window()->windowTitle(), "Enter PIN");
        auto *entry = w.lock_window()->findChild<QLineEdit *>("pin_entry");
        entry->setText(c.wrong);
        click(w.lock_window()->findChild<QPushButton *>("pin_unlock_btn"));
        EXPECT_EQ(w.lock_window()->findChild<QLabel *>("pin_error")->text(), "Incorrect PIN");
        // A wrong PIN clears the entry and shows the error, and the main window stays hidden.
        EXPECT_EQ(entry->text(), "");
        EXPECT_FALSE(w.isVisible());
        entry->setText(c.right);
        QTest::keyClick(entry, Qt::Key_Return);  // Enter works like the button
        pump();
        // After the right PIN the lock window is gone and the main window is shown.
        EXPECT_TRUE(!w.lock_window());
        EXPECT_TRUE(w.isVisible());
    }
}

// A hash stored before PINs were normalised, from Myanmar digits or a mix,
// still unlocks from either layout, once; the normalised hash replaces it.
TEST_F(UiTest, AnEarlierStoredMyanmarPinStillUnlocksAndIsStoredNormalised) {
    struct Case { QString stored_from; QString typed; };
    // Stored from Myanmar digits and typed in ASCII, stored from a mixed form and typed in
    // Myanmar, and both in Myanmar.
    const Case cases[] = {{MY_1234, "1234"}, {"1၂3၄", MY_1234}, {MY_1234, MY_1234}};
    for (const auto &c : cases) {
        set_setting("pin_hash", hash_pin(c.stored_from).toStdString());
        reopen();
        auto &w = window();
        ASSERT_NE(w.lock_window(), nullptr);
        auto *entry = w.lock_window()->findChild<QLineEdit *>("pin_entry");
        // A wrong PIN in Myanmar digits must still be refused before the right one is tried.
        entry->setText("၁၂၃၅");
        click(w.lock_window()->findChild<QPushButton *>("pin_unlock_btn"));
        EXPECT_FALSE(w.isVisible()) << c.typed.toStdString();
        entry->setText(c.typed);
        click(w.lock_window()->findChild<QPushButton *>("pin_unlock_btn"));
        pump();
        EXPECT_TRUE(w.isVisible()) << c.typed.toStdString();
        // After unlocking, the old hash has been replaced by the hash of the normalised 1234, so
        // the next start matches from either layout.
        EXPECT_EQ(QString::fromStdString(get_setting("pin_hash").value_or("")), hash_pin("1234"));
    }
}

TEST_F(UiTest, InvalidNewPinsAreRefused) {
    for (QString pin : {"123", "12345", "12a4"}) {
        window().windows().show_pin_settings();
        auto *dlg = find<QDialog>("pin_settings_window");
        dlg->findChild<QLineEdit *>("new_pin_entry")->setText(pin);
        click(dlg->findChild<QPushButton *>("pin_save_btn"));
        ASSERT_FALSE(boxes_->boxes.empty());
        EXPECT_EQ(boxes_->boxes.back().title, "Invalid PIN");
        EXPECT_EQ(boxes_->boxes.back().text, "PIN must be exactly 4 digits.");
        EXPECT_NE(find<QDialog>("pin_settings_window"), nullptr);  // stays open
        // Nothing may be stored for a refused PIN.
        EXPECT_EQ(get_setting("pin_hash", "").value_or(""), "");
        dlg->close();
        pump();
    }
    // Exactly one box per refused PIN and nothing else.
    EXPECT_EQ(boxes_->boxes.size(), 3u);
}

TEST_F(UiTest, RemovePinAppearsOnlyWhenSetAndClearsIt) {
    set_setting("pin_hash", hash_pin("1234").toStdString());
    auto &w = window();
    // The settings dialog is opened only after the gate has been passed.
    w.lock_window()->findChild<QLineEdit *>("pin_entry")->setText("1234");
    click(w.lock_window()->findChild<QPushButton *>("pin_unlock_btn"));
    w.windows().show_pin_settings();
    auto *dlg = find<QDialog>("pin_settings_window");
    EXPECT_EQ(dlg->findChild<QLabel *>("pin_status")->text(), "PIN is currently set.");
    click(dlg->findChild<QPushButton *>("pin_remove_btn"));
    EXPECT_EQ(get_setting("pin_hash").value_or("x"), "");
    EXPECT_EQ(toasts()->current_text(), "✓ PIN protection removed");
}

TEST_F(UiTest, ClosingTheLockWindowEndsWithoutShowingOrSavingGeometry) {
    set_setting("pin_hash", hash_pin("1234").toStdString());
    set_setting("win_geometry", "900x600+5+5");
    auto &w = window();
    ASSERT_NE(w.lock_window(), nullptr);
    w.lock_window()->close();
    pump();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(!w.lock_window());
    // The main window was never shown, so the stored geometry is left exactly as it was.
    EXPECT_EQ(get_setting("win_geometry").value_or(""), "900x600+5+5");
}

TEST_F(UiTest, ExchangeRatesAreAllOrNothingAndStoredAsTyped) {
    // Income of 10 THB; at the default rate the balance reads 850 Ks, which is 85 Ks per THB.
    add_transaction("2024-03-15", "Income", "Salary", 10, std::nullopt, "Cash", "THB");
    window();
    EXPECT_EQ(text_of("balance_label"), "850 Ks");
    auto open = [&] {
        header()->open_settings_menu()->findChild<QAction *>("menu_exchange")->trigger();
        pump();
        return find<QDialog>("exchange_window");
    };
    struct Case { const char *thb, *sgd, *usd; QString text; };
    const QString valid = QStringLiteral("Enter a valid rate for %1.");
    const QString too_large = QStringLiteral("The rate for %1 must be at most 1,000,000,000,000,000 Ks.");
    // Each case has one bad field (zero, negative, a thousands separator, text, or above the cap
    // at 1e16 or 1e308), and the message names that field's currency.
    const Case refused[] = {{"90.5", "0", "4500", valid.arg("SGD")},   {"90.5", "-3", "4500", valid.arg("SGD")},
                            {"1,000", "3300", "4400", valid.arg("THB")}, {"90", "3300", "abc", valid.arg("USD")},
                            {"90", "1e16", "4400", too_large.arg("SGD")}, {"90", "3300", "1e308", too_large.arg("USD")}};
    for (const auto &c : refused) {
        QDialog *dlg = static_cast<QDialog *>(open());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Exchange rates");
        dlg->findChild<QLineEdit *>("rate_THB")->setText(c.thb);
        dlg->findChild<QLineEdit *>("rate_SGD")->setText(c.sgd);
        dlg->findChild<QLineEdit *>("rate_USD")->setText(c.usd);
        click(dlg->findChild<QPushButton *>("rates_save_btn"));
        ASSERT_FALSE(boxes_->boxes.empty());
        EXPECT_EQ(boxes_->boxes.back().title, "Invalid");
        EXPECT_EQ(boxes_->boxes.back().text, c.text);
        EXPECT_NE(find<QDialog>("exchange_window"), nullptr);
        // A refused save writes none of the rates, so thb_rate stays unset.
        EXPECT_FALSE(get_setting("thb_rate").has_value());  // nothing saved
        dlg->close();
        pump();
    }

    QDialog *dlg = static_cast<QDialog *>(open());
    // Brought to the front 50 ms after it opened: on top, hand cursors.
    EXPECT_TRUE(wait_until([&] { return bool(dlg->windowFlags() & Qt::WindowStaysOnTopHint); }));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->findChild<QPushButton *>("rates_save_btn")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(dlg->findChild<QLineEdit *>("rate_USD")->text(), "4400");  // the default when none is stored
    dlg->findChild<QLineEdit *>("rate_THB")->setText(" 90.5 ");
    click(dlg->findChild<QPushButton *>("rates_save_btn"));
    EXPECT_EQ(find<QDialog>("exchange_window"), nullptr);
    // The text is stored with its spaces, but the figures use 90.5: 10 × 90.5 = 905.
    EXPECT_EQ(get_setting("thb_rate").value_or(""), " 90.5 ");
    // SGD, left at its shown value, is saved as well: all three rates are written together.
    EXPECT_EQ(get_setting("sgd_rate").value_or(""), "3300");
    EXPECT_EQ(text_of("balance_label"), "905 Ks");  // every figure at once
    EXPECT_EQ(text_of("today_income_label"), "+905 Ks");
    EXPECT_EQ(toasts()->current_text(), "✓ Exchange rates updated");
}
