// Myanmar text kept in Unicode: Zawgyi words converted, Unicode and other
// text untouched, syllable marks in one order.
#include <gtest/gtest.h>

#include "store/db.h"
#include "store/myanmar_text.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::LedgerTest;

// The same phrases in Zawgyi (as typed on a Zawgyi keyboard) and in Unicode.
TEST(MyanmarText, ZawgyiPhrasesBecomeUnicode) {
    struct Case { const char *zawgyi, *unicode; };
    const Case cases[] = {
        {"\u103B\u1019\u1014\u1039\u1019\u102C", "မြန်မာ"},                      // Myanmar
        {"\u1031\u1019\u102C\u1004\u1039\u1031\u1019\u102C\u1004\u1039", "မောင်မောင်"},  // a name
        {"\u1011\u1019\u1004\u1039\u1038", "ထမင်း"},                              // rice: the asat at the end
        {"\u1031\u101B", "ရေ"},                                                   // water: two letters
        {"\u1031\u1004\u103C", "ငွေ"},                                            // money
        {"\u1031\u1000\u103A\u102C\u1004\u1039\u1038", "ကျောင်း"},                // school
        {"\u1001\u103A\u102D\u1033", "ချို"},                                    // sweet: medial ya before a vowel
        {"\u1000\u1019\u107B\u102C", "ကမ္ဘာ"},                                    // world: a stacked glyph
        {"\u108F\u103D\u1004\u1037\u1039", "နှင့်"},                              // and
        {"Grab \u1031\u1019\u102C\u1004\u1039", "Grab မောင်"},                    // mixed with English
        {"\u1011\u1019\u1004\u1039\u1038 \u1031\u101B", "ထမင်း ရေ"},             // every word converted
        {"ထမင်း \u1031\u101B", "ထမင်း ရေ"},                                      // a Zawgyi word pasted into Unicode
    };
    for (const auto &c : cases) EXPECT_EQ(unicode_myanmar(c.zawgyi), c.unicode) << c.zawgyi;
}

TEST(MyanmarText, UnicodeAndOtherTextUntouched) {
    const char *kept[] = {"မြန်မာ", "မောင်", "ကျောင်း", "မင်္ဂလာပါ", "ကျွန်ုပ်", "အိမ်ငှား", "ဈေးဝယ်", "ရေ", "ငွေ",
                          "နှင့်", "ကမ္ဘာ", "၅၀၀၀ ကျပ်", "ဆန် ၁ အိတ်", "Food & drinks", "Grab ride", "", " ",
                          "😀 ကော်ဖီ", "ဥ", "၏", "ချို", "ဂေါ်", "သိန်း"};
    for (const char *t : kept) EXPECT_EQ(unicode_myanmar(t), t) << t;
    const std::string invalid = "\xE1\x80\x80\xFF";  // not UTF-8: kept byte for byte
    EXPECT_EQ(unicode_myanmar(invalid), invalid);
}

// Marks typed in another order read as the canonical one, so search and
// sorting see one spelling.
TEST(MyanmarText, SyllableMarksTakeOneOrder) {
    struct Case { const char *typed, *canonical; };
    const Case cases[] = {
        {"\u1000\u102F\u102D", "\u1000\u102D\u102F"},                // u before i
        {"\u1004\u103A\u1037", "\u1004\u1037\u103A"},                // asat before dot below
        {"\u1019\u103E\u103C", "\u1019\u103C\u103E"},                // ha before ra
        {"\u1000\u1039\u1000", "\u1000\u1039\u1000"},                // the stacker stays
    };
    for (const auto &c : cases) EXPECT_EQ(unicode_myanmar(c.typed), c.canonical) << c.typed;
}

// A ledger written before typed text was kept in Unicode: the first open
// converts its notes, people and names, and keeps every reference to a name
// pointing at the same entry.
class StoredZawgyiText : public LedgerTest {};

TEST_F(StoredZawgyiText, FirstOpenConvertsOnceAndKeepsReferences) {
    const std::string zg_wallet = "\u1031\u1004\u103C";             // ငွေ
    const std::string zg_category = "\u1011\u1019\u1004\u1039\u1038";  // ထမင်း
    const std::string zg_person = "\u1031\u1019\u102C\u1004\u1039";    // မောင်
    const std::string clash = "\u1031\u101B";                          // ရေ, already listed in Unicode
    {
        Db db;
        db.prepare("INSERT INTO wallets (name, sort_order) VALUES (?, 9), ('ရေ', 10), (?, 11)")
            .bind_all(zg_wallet, clash)
            .run();
        db.prepare("INSERT INTO categories (type, name, sort_order) VALUES ('Expense', ?, 9)").bind(1, zg_category).run();
        db.prepare("INSERT INTO budgets (category, monthly_limit) VALUES (?, 5000)").bind(1, zg_category).run();
        db.prepare(
              "INSERT INTO transactions (date, type, category, amount, note, wallet, currency) VALUES "
              "('2024-03-01', 'Expense', ?, 100, ?, ?, 'Ks'), "
              "('2024-03-02', 'Transfer', 'Wallet Transfer', 50, NULL, ?, 'Ks'), "
              "('2024-03-03', 'Expense', ?, 10, 'ordinary note', ?, 'Ks')")
            .bind_all(zg_category, "Grab " + zg_person, zg_wallet, "Cash -> " + zg_wallet, zg_category, clash)
            .run();
        db.prepare(
              "INSERT INTO debts (person, direction, amount, note, wallet, created_at) "
              "VALUES (?, 'owed_to_me', 1000, ?, ?, '2024-03-01 10:00:00')")
            .bind_all(zg_person, zg_category, zg_wallet)
            .run();
        db.exec("PRAGMA user_version = 0");
    }
    init_db();

    auto texts = [](const char *sql) {
        Db db;
        std::vector<std::string> out;
        auto st = db.prepare(sql);
        while (st.step()) out.push_back(st.opt_text(0).value_or("NULL"));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(texts("SELECT name FROM wallets WHERE sort_order >= 9 ORDER BY sort_order"), (V{"ငွေ", "ရေ", clash}));
    EXPECT_EQ(texts("SELECT name FROM categories WHERE name LIKE '%' || char(0x1011) || '%'"), V{"ထမင်း"});
    EXPECT_EQ(texts("SELECT category FROM budgets"), V{"ထမင်း"});
    EXPECT_EQ(texts("SELECT category || '|' || ifnull(note, '') || '|' || wallet FROM transactions ORDER BY id"),
              (V{"ထမင်း|Grab မောင်|ငွေ", "Wallet Transfer||Cash -> ငွေ", "ထမင်း|ordinary note|" + clash}));
    EXPECT_EQ(texts("SELECT person || '|' || note || '|' || wallet FROM debts"), V{"မောင်|ထမင်း|ငွေ"});

    // Once converted, the file is not scanned again.
    {
        Db db;
        db.prepare("UPDATE debts SET note = ?").bind(1, zg_category).run();
    }
    init_db();
    EXPECT_EQ(texts("SELECT note FROM debts"), V{zg_category});
}
