/*
 * Checks the interface string tables and the lookups built on them. tr and ui_string take text
 * from the table of the language chosen with set_app_lang, fall back to English, and finally fall
 * back to the key itself. format_named fills {name} placeholders from a map of values. The Myanmar
 * table is compared with the English one key by key for placeholders, leading symbols, line breaks
 * and script. A reader thread checks that a lookup never sees a half-switched language. Tests that
 * change the global language use StringsTest, and the table-only tests read both languages
 * directly without touching it.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <ostream>
#include <thread>

#include "app/strings.h"

// Readable failure messages for Qt strings (found by argument-dependent lookup).
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace korvi {
namespace {

// Each test leaves the interface in English.
class StringsTest : public ::testing::Test {
protected:
    // TearDown runs even after a failed ASSERT ends a test early, so a test stopped halfway
    // through a language switch still leaves English for the next test.
    void TearDown() override { set_app_lang(QStringLiteral("en")); }
};

// An unknown, empty or upper-case code leaves app_lang() at "en", not at the language set before
// it. The match is case-sensitive, so "MY" does not select Myanmar. A key found in neither table
// comes back as the key text.
TEST_F(StringsTest, LanguageSelectsTableWithFallbacks) {
    const QString en_deleted = QStringLiteral("Deleted {n} transaction(s)");
    // Reads the Myanmar text directly, whatever the current language is, so the expected value
    // does not depend on set_app_lang working.
    const QString my_deleted = ui_string(QStringLiteral("my"), QStringLiteral("toast_deleted"));
    // Needed for the cases below to mean anything: if the Myanmar text equalled the English one, a
    // fallback to English could not be told apart from a Myanmar lookup.
    ASSERT_FALSE(my_deleted.isEmpty());
    ASSERT_NE(my_deleted, en_deleted);

    struct Case {
        QString lang;
        QString expected_lang;
        QString key;
        QString expected;
    };
    const Case cases[] = {
        {"my", "my", "toast_deleted", my_deleted},
        {"en", "en", "toast_deleted", en_deleted},
        {"fr", "en", "toast_deleted", en_deleted},
        {"", "en", "toast_deleted", en_deleted},
        {"MY", "en", "toast_deleted", en_deleted},
        {"my", "my", "no_such_key", "no_such_key"},
        {"en", "en", "no_such_key", "no_such_key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang.toStdString() + " / " + c.key.toStdString());
        set_app_lang(QStringLiteral("my"));  // a bad code must not keep the old language
        set_app_lang(c.lang);
        EXPECT_EQ(app_lang(), c.expected_lang);
        EXPECT_EQ(tr(c.key), c.expected);
    }
}

// A text is filled only when every placeholder in it has a value. With {amt} but no {n}, or {cat}
// without {amt}, the whole text comes back unfilled. Extra values are ignored, and numbers are
// turned into text, so 3 gives "Deleted 3 transaction(s)". A key with no text returns the key even
// when values are given.
TEST_F(StringsTest, FillsNamedValues) {
    struct Case {
        QString key;
        TrArgs values;
        QString expected;
    };
    const Case cases[] = {
        {"toast_deleted", {{"n", 3}}, "Deleted 3 transaction(s)"},
        {"toast_deleted", {}, "Deleted {n} transaction(s)"},
        {"toast_deleted", {{"amt", "5"}}, "Deleted {n} transaction(s)"},
        {"toast_deleted", {{"n", "2"}, {"extra", "x"}}, "Deleted 2 transaction(s)"},
        {"insight_top", {{"cat", "Food"}, {"amt", "12,500"}},
         "💡 You spent most on Food (12,500 Ks) this month"},
        {"insight_top", {{"cat", "Food"}}, "💡 You spent most on {cat} ({amt} Ks) this month"},
        {"debt_interest_breakdown", {{"months", 3}, {"rate", "2.5"}, {"interest", "7,500"}},
         "3 mo × 2.5%  =  7,500 Ks interest"},
        {"no_such_key", {{"n", 1}}, "no_such_key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(tr(c.key, c.values), c.expected);
    }

    // The Myanmar text must carry the same {n} placeholder, so filling it leaves a 3 and no brace.
    // The fixture switches back to English afterwards.
    set_app_lang(QStringLiteral("my"));
    const QString filled = tr(QStringLiteral("toast_deleted"), {{"n", 3}});
    EXPECT_TRUE(filled.contains(u'3'));
    EXPECT_FALSE(filled.contains(u'{'));
}

// Filling is all or nothing. A missing name, an empty {}, a numeric {0} or an unbalanced brace
// leaves the whole text as it was, even the {a} that could have been filled. A doubled brace is an
// escape, so "{{a}} {a}" with a=1 gives "{a} 1". A value is inserted as it stands, without being
// scanned for placeholders again.
TEST(FormatNamed, FillsOrLeavesTextUnfilled) {
    const QHash<QString, QString> ab{{"a", "1"}, {"b", "2"}};
    struct Case {
        QString text;
        QHash<QString, QString> values;
        QString expected;
    };
    const Case cases[] = {
        {"{a}-{b}-{a}", ab, "1-2-1"},
        {"plain", ab, "plain"},
        {"{a} {missing}", ab, "{a} {missing}"},
        {"{a} {}", ab, "{a} {}"},
        {"{a} {0}", ab, "{a} {0}"},
        {"{0}", {{"0", "x"}}, "{0}"},  // positional even when a value has that name
        {"{{a}} {a}", ab, "{a} 1"},
        {"{a} }", ab, "{a} }"},
        {"{a} {b", ab, "{a} {b"},
        {"{a{b}", ab, "{a{b}"},
        {"{a}", {{"a", "{b}"}, {"b", "x"}}, "{b}"},  // values are not scanned again
        {"{a}%  =  {b}", ab, "1%  =  2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(format_named(c.text, c.values), c.expected);
    }
}

// resolve_text tries the current table, then the fallback, then the key, and either table pointer
// may be null. "b" is in the fallback only, so it comes from there; "c" is in neither, so the key
// comes back.
TEST(ResolveText, CurrentThenFallbackThenKey) {
    const StringTable current{{"a"}, {{"a", "current a"}}};
    const StringTable fallback{{"a", "b"}, {{"a", "fallback a"}, {"b", "fallback b"}}};
    EXPECT_EQ(resolve_text(&current, &fallback, "a"), "current a");
    EXPECT_EQ(resolve_text(&current, &fallback, "b"), "fallback b");
    EXPECT_EQ(resolve_text(&current, &fallback, "c"), "c");
    EXPECT_EQ(resolve_text(nullptr, &fallback, "a"), "fallback a");
    EXPECT_EQ(resolve_text(nullptr, nullptr, "a"), "a");
}

// Fixing the size, the uniqueness, the first and last keys and the language list makes any added,
// dropped, duplicated or reordered key fail here.
TEST(EnglishTable, KeepsExactTexts) {
    const QStringList &keys = ui_string_keys();
    ASSERT_EQ(keys.size(), 225);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 225);
    EXPECT_EQ(keys.first(), "subtitle");
    EXPECT_EQ(keys.last(), "about_ping_note");
    EXPECT_EQ(UI_STRINGS.languages(), QStringList({"en", "my"}));

    // Texts whose blanks, line breaks and typographic characters are easy to lose.
    const std::pair<QString, QString> samples[] = {
        {"settings", "⚙  Settings"},
        {"menu_about", "ℹ  About / Updates"},
        {"menu_usage_ping", "Send daily usage ping"},
        {"current_balance", "C U R R E N T   B A L A N C E"},
        {"transfer_title", "Transfer between wallets  (From → To)"},
        {"empty_no_tx",
         "📭  No transactions yet\nAdd your first one with the form above — or press Ctrl+N"},
        {"tx_caption",
         "Today's entries are highlighted · Income, expense and wallet transfer history"},
        {"toast_tx_saved", "✓ {type} saved  ·  {amt} {cur}"},
        {"toast_moved", "✓ Moved {amt} Ks   {frm} → {to}"},
        {"busy_working", "Working…"},
        {"migrate_prompt_msg",
         "This cloud account has no data yet.\n\nUpload this PC's current data ({wallets} "
         "wallets, {categories} categories, {transactions} transactions, {debts} debts, "
         "{budgets} budgets)?"},
        {"debt_interest_breakdown", "{months} mo × {rate}%  =  {interest} Ks interest"},
        {"manage_hint", "Add, rename, delete or drag rows to reorder. Hold ≡ and move up/down."},
        {"pin_enter", "🔒  Enter your 4-digit PIN"},
    };
    for (const auto &[key, text] : samples) EXPECT_EQ(ui_string("en", key), text) << key.toStdString();
    // Unlike tr, ui_string gives a null QString for an unknown key or language, not the key
    // itself.
    EXPECT_TRUE(ui_string("en", "zz").isNull());
    EXPECT_TRUE(ui_string("fr", "settings").isNull());
    EXPECT_TRUE(ui_string_keys("fr").isEmpty());
}

// Collects each name between single braces, including an empty one. Comparing these sets checks
// that a translation uses the same placeholder names as the English text, but not how often each
// one appears.
QSet<QString> placeholders(const QString &text) {
    static const QRegularExpression re(QStringLiteral("\\{([^{}]*)\\}"));
    QSet<QString> names;
    for (const auto &m : re.globalMatch(text)) names.insert(m.captured(1));
    return names;
}

// The symbols and blanks before the first letter, digit or placeholder.
QString leading_symbols(const QString &text) {
    QString prefix;
    // Works on code points from toUcs4, so an emoji outside the basic plane, such as 📭, is copied
    // whole rather than as two UTF-16 halves. For "⚙  Settings" the result is the gear and its two
    // blanks.
    for (const char32_t c : text.toUcs4()) {
        if (c == U'{' || QChar::isLetterOrNumber(c)) break;
        prefix += QString::fromUcs4(&c, 1);
    }
    return prefix;
}

bool has_myanmar(const QString &text) {
    // True when any UTF-16 unit lies in 0x1000–0x109F, the Myanmar block. Checking single units is
    // enough because that block is inside the basic plane.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x1000 && c.unicode() <= 0x109f; });
}

// Each Myanmar text must be non-blank and match its English text in placeholder names, leading
// icon and spacing, and line-break count. It must also contain Myanmar script unless its key is
// listed as untranslated.
TEST(MyanmarTable, MatchesEnglishTable) {
    const QStringList &en = ui_string_keys("en");
    ASSERT_EQ(ui_string_keys("my"), en);  // same keys, none extra, same order

    // Texts that read the same in both languages; every other one is translated.
    const QSet<QString> untranslated{"sign_in_email_ph"};
    for (const QString &key : en) {
        SCOPED_TRACE(key.toStdString());
        const QString english = ui_string("en", key);
        const QString myanmar = ui_string("my", key);
        ASSERT_FALSE(myanmar.trimmed().isEmpty());
        EXPECT_EQ(placeholders(myanmar), placeholders(english));
        EXPECT_EQ(leading_symbols(myanmar), leading_symbols(english));
        EXPECT_EQ(myanmar.count(u'\n'), english.count(u'\n'));
        // The check works both ways: a listed key must not contain Myanmar script, so the list
        // cannot keep a key that has since been translated.
        EXPECT_EQ(has_myanmar(myanmar), !untranslated.contains(key));
    }
}

// The busy state recognises buttons by these words: each must be in its own
// captions and in no other text.
TEST(MyanmarTable, BusyStateWordsOnlyWhereMeant) {
    const struct {
        QString word;
        QSet<QString> keys;
    } words[] = {
        {"ပြန်ဖတ်", {"btn_refresh_cloud", "busy_refreshing", "toast_cloud_refreshed"}},
        {"အစီရင်ခံစာ", {"act_pdf", "toast_pdf_saved"}},
    };
    // For each word, every Myanmar text is scanned, and the set of keys containing the word must
    // equal the listed set exactly. The word showing up in an extra text fails just as much as it
    // missing from one of its captions.
    for (const auto &w : words) {
        QSet<QString> found;
        for (const QString &key : ui_string_keys("my"))
            if (ui_string("my", key).contains(w.word)) found.insert(key);
        EXPECT_EQ(found, w.keys) << w.word.toStdString();
    }
    EXPECT_TRUE(ui_string("my", "btn_refresh_cloud").contains("ပြန်ဖတ်"));
    EXPECT_TRUE(ui_string("my", "act_pdf").contains("အစီရင်ခံစာ"));
}

// Background work reads texts while the interface thread switches language.
TEST_F(StringsTest, ReadableFromAnotherThreadDuringSwitch) {
    // Both acceptable texts are read up front; any other result, such as an empty or mixed value,
    // counts as bad.
    const QString en = ui_string("en", "err_cloud_session_expired");
    const QString my = ui_string("my", "err_cloud_session_expired");
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    // The reader keeps calling tr until done is set, so its reads overlap all 2000 switches made
    // on this thread.
    std::thread reader([&] {
        while (!done.load()) {
            const QString t = tr(QStringLiteral("err_cloud_session_expired"));
            if (t != en && t != my) bad.fetch_add(1);
        }
    });
    // Odd i selects English and even i Myanmar, so the language flips on every step and the last
    // step (i = 1999) leaves English.
    for (int i = 0; i < 2000; ++i) set_app_lang(i % 2 ? QStringLiteral("en") : QStringLiteral("my"));
    done.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace korvi
