// Myanmar text kept in Unicode: Zawgyi words converted, Unicode and other
// text untouched, syllable marks in one order.
#include <gtest/gtest.h>

#include "store/myanmar_text.h"

using namespace korvi;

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
