// Pure rules: date forms, amounts, transfer strings, month counting and interest.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <limits>
#include <optional>

#include "store/dates.h"
#include "store/form_input.h"
#include "store/list_order.h"
#include "store/interest.h"
#include "store/metrics.h"
#include "store/money.h"
#include "store/text.h"
#include "store/transfer.h"
#include "store/tx_filter.h"

using namespace korvi;

// Day/month/year with slashes, padded or not, and ISO padded or not are accepted, along with
// spaces around the value; anything after a blank or a "T" is ignored.
TEST(Dates, AcceptedFormsNormaliseToIso) {
    for (const char *in : {"07/03/2024", "7/3/2024", "2024-03-07", "2024-3-7", "  07/03/2024 \t", "2024-03-07 09:15:00",
                           "2024-03-07T09:15:00Z", "07/03/2024 junk after blank"}) {
        EXPECT_EQ(normalize_date_to_iso(std::string_view(in)), "2024-03-07") << in;
    }
    // Day first, never month first.
    EXPECT_EQ(normalize_date_to_iso(std::string_view("03/07/2024")), "2024-07-03");
    // 2024 is a leap year, so 29 February is valid here but refused for 2023 below.
    EXPECT_EQ(normalize_date_to_iso(std::string_view("29/02/2024")), "2024-02-29");
}

// Refused forms include wrong separators for each order, a two-digit or five-digit year, year
// 0000, impossible days, month 13, day 00, a leading sign and trailing text with no blank; display
// and cloud conversion hand each of them back unchanged.
TEST(Dates, RefusedFormsGiveNoValueAndDisplayUnchanged) {
    for (const char *in : {"2024/03/07", "07-03-2024", "07/03/24", "31/02/2024", "29/02/2023", "", "   ", "abc",
                           "2024-13-01", "00/01/2024", "7/3/02024", "1/1/0000", "+7/3/2024", "2024-03-07x"}) {
        EXPECT_EQ(normalize_date_to_iso(std::string_view(in)), std::nullopt) << in;
        EXPECT_EQ(to_display_date(in), in) << in;
        EXPECT_EQ(to_cloud_date(in), in) << in;
    }
    // A missing date gives no value rather than an error.
    EXPECT_EQ(normalize_date_to_iso(std::nullopt), std::nullopt);
}

// Display and cloud forms are DD/MM/YYYY, padded to two, two and four digits; the cloud form drops
// the time.
TEST(Dates, DisplayAndCloudFormsArePadded) {
    EXPECT_EQ(to_display_date("2024-3-7"), "07/03/2024");
    EXPECT_EQ(to_cloud_date("2024-03-07 14:30:05"), "07/03/2024");
    EXPECT_EQ(to_display_date("0005-1-2"), "02/01/0005");
    EXPECT_EQ(normalize_date_to_iso(std::string_view("2/1/0987")), "0987-01-02");
    // Formatting a parsed timestamp gives back the same text.
    EXPECT_EQ(format_timestamp(*parse_timestamp("2024-03-07 04:05:06")), "2024-03-07 04:05:06");
}

// Only the padded "YYYY-MM-DD HH:MM:SS" form is accepted, with spaces around it allowed; a "T", a
// missing time, an unpadded date or hour 24 are refused.
TEST(Dates, TimestampIsStrict) {
    EXPECT_TRUE(parse_timestamp("2024-03-07 14:30:05"));
    EXPECT_TRUE(parse_timestamp(" 2024-03-07 14:30:05 "));
    for (const char *bad : {"2024-03-07T14:30:05", "2024-03-07", "2024-3-7 14:30:05", "2024-03-07 24:00:00", "x"})
        EXPECT_FALSE(parse_timestamp(bad)) << bad;
}

// Hour 0 reads as 12 AM and hour 12 as 12 PM; the hour is unpadded and the minute is padded.
TEST(Dates, TwelveHourClock) {
    struct Case { int h, m; const char *want; };
    for (auto c : {Case{0, 5, "12:05 AM"}, Case{12, 0, "12:00 PM"}, Case{14, 30, "2:30 PM"}, Case{11, 59, "11:59 AM"},
                   Case{23, 1, "11:01 PM"}})
        EXPECT_EQ(format_clock_12h(c.h, c.m), c.want);
}

// January steps back to December of the year before; the day is ignored, so 31 March still gives
// February.
TEST(Dates, PreviousMonthCrossesTheYear) {
    EXPECT_EQ(previous_month_key({2025, 1, 15}), "2024-12");
    EXPECT_EQ(previous_month_key({2024, 3, 31}), "2024-02");
}

// Rounding is to whole units with ties to even: 2.5 gives 2, 3.5 gives 4, 999.5 gives 1,000 and
// 1000.5 gives 1,000; -0.4 rounds to zero and shows no sign.
TEST(Money, FormatRoundsHalfToEvenWithCommas) {
    struct Case { double v; const char *want; };
    for (auto c : {Case{0, "0"}, Case{12500, "12,500"}, Case{999.5, "1,000"}, Case{1000.5, "1,000"},
                   Case{2.5, "2"}, Case{3.5, "4"}, Case{-1234567.4, "-1,234,567"}, Case{-0.4, "0"},
                   Case{100000, "100,000"}, Case{1e9, "1,000,000,000"}})
        EXPECT_EQ(format_amount(c.v), c.want) << c.v;
}

// Every digit of the double's exact value is printed: 1e63 is not exactly representable, so its
// trailing digits are those of the nearest double. Above 2^51 = 2,251,799,813,685,248 doubles are
// 0.5 apart, so the .5 cases are exact ties and round to the even neighbour.
TEST(Money, FormatKeepsEveryDigitOfHugeValues) {
    struct Case { double v; const char *want; };
    for (auto c : {Case{1e15, "1,000,000,000,000,000"}, Case{-1e15, "-1,000,000,000,000,000"},
                   Case{2251799813685249.5, "2,251,799,813,685,250"},  // half to even above 2^51
                   Case{2251799813685248.5, "2,251,799,813,685,248"},
                   Case{1e63, "1,000,000,000,000,000,057,857,959,942,726,969,827,393,378,689,175,040,438,172,647,424"}})
        EXPECT_EQ(format_amount(c.v), c.want) << c.v;
    const double max = std::numeric_limits<double>::max();
    const std::string top = format_amount(max);
    // Max double has 309 digits, which make 103 groups of three and so 102 commas, giving 411
    // characters.
    EXPECT_EQ(top.size(), 309u + 102u);  // 309 digits, a comma before each group of three after the first
    EXPECT_EQ(top.substr(0, 24), "179,769,313,486,231,570,");
    EXPECT_EQ(top.substr(top.size() - 8), ",858,368");
    EXPECT_EQ(format_amount(-max), "-" + top);
}

// Infinity shows as the infinity sign and NaN as an em dash, so a broken figure never shows as 0.
TEST(Money, NonFiniteFiguresNeverReadAsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(format_amount(inf), "\u221e");
    EXPECT_EQ(format_amount(-inf), "-\u221e");
    EXPECT_EQ(format_amount(std::nan("")), "\u2014");
    // Two incomes of 1e308 (old data, or the cloud) overflow the sum.
    TransactionRow r;
    r.type = "Income";
    r.amount = 1e308;
    // balance_of does not clamp the sum: 1e308 + 1e308 overflows to infinity in both income and
    // balance.
    Totals t = balance_of({r, r}, Rates{});
    EXPECT_EQ(format_amount(t.income), "\u221e");
    EXPECT_EQ(format_amount(t.balance), "\u221e");
}

// The limit is a magnitude of at most 1e15, inclusive; the next double above 1e15 and every
// non-finite value fail.
TEST(Money, LedgerLimit) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double ok : {0.0, 1e15, -1e15, 12.5}) EXPECT_TRUE(within_ledger_limit(ok)) << ok;
    for (double bad : {1.0000000000000002e15, -2e15, 1e308, inf, -inf, std::nan("")})
        EXPECT_FALSE(within_ledger_limit(bad)) << bad;
}

// Default rates: 10 USD is 44,000 Ks (4,400 each) and 10 THB is 850 (85 each); an unknown, Ks,
// empty or missing code leaves the amount as it is.
TEST(Money, RatesConvertOnlyForeignCodes) {
    Rates r;
    EXPECT_DOUBLE_EQ(r.to_ks(10, "USD"), 44000);
    EXPECT_DOUBLE_EQ(r.to_ks(10, "THB"), 850);
    EXPECT_DOUBLE_EQ(r.to_ks(10, "EUR"), 10);
    EXPECT_DOUBLE_EQ(r.to_ks(10, "Ks"), 10);
    EXPECT_DOUBLE_EQ(r.to_ks(10, std::nullopt), 10);
    EXPECT_DOUBLE_EQ(r.to_ks(10, ""), 10);
}

// Only surrounding spaces are forgiven; grouping commas, hex, inf/nan words, trailing letters and
// empty text give no value.
TEST(Money, ParseNumber) {
    EXPECT_EQ(parse_number(" 4400 "), 4400.0);
    EXPECT_EQ(parse_number("12.5"), 12.5);
    for (const char *bad : {"", "abc", "4,400", "0x10", "inf", "nan", "12a"}) EXPECT_EQ(parse_number(bad), std::nullopt) << bad;
}

// Myanmar digits (alone or mixed with 0-9) read as the same number, date or
// PIN; separators and every other form keep the answer they had.
TEST(MyanmarDigits, ReadAsAsciiEverywhereANumberOrDateIsTyped) {
    // ascii_digits swaps each Myanmar digit for its ASCII digit and leaves everything else as it
    // is; myanmar_digits does the reverse and keeps the sign and the point.
    EXPECT_EQ(ascii_digits("၅၀၀၀"), "5000");
    EXPECT_EQ(ascii_digits("1၂၃ Ks က"), "123 Ks က");  // letters untouched
    EXPECT_EQ(myanmar_digits("-10.28"), "-၁၀.၂၈");
    struct Case { const char *text; std::optional<double> want; };
    for (const Case &c : std::initializer_list<Case>{{"၅၀၀၀", 5000.0},
                                                     {" ၁၂.၅ ", 12.5},
                                                     {"1၀၀0", 1000.0},
                                                     {"-၃", -3.0},
                                                     {"၅,၀၀၀", std::nullopt},  // no digit grouping
                                                     {"၅၀၀၀Ks", std::nullopt},
                                                     {"၀x၁၀", std::nullopt}})
        EXPECT_EQ(parse_number(c.text), c.want) << c.text;
    // Dates accept Myanmar digits, even mixed with ASCII in one value, and still refuse an
    // impossible day such as 32.
    EXPECT_EQ(normalize_date_to_iso("၁၅/၁၂/၂၀၂၆"), "2026-12-15");
    EXPECT_EQ(normalize_date_to_iso("၂၀၂၆-12-၁၅"), "2026-12-15");
    EXPECT_EQ(normalize_date_to_iso("၃၂/၁၂/၂၀၂၆"), std::nullopt);
}

// A number followed by "lakh" in any case, with or without a space, or by the Burmese word, is
// multiplied by 100,000. A plural, a missing number, or a value not finite is refused: "1e400" is
// not a double, and 1e304 × 100,000 = 1e309 overflows.
TEST(Lakh, AmountFieldsReadLakhAndLargeFiguresShowIt) {
    struct Case { const char *text; std::optional<double> want; };
    for (const Case &c : std::initializer_list<Case>{{"5 lakh", 500000.0},
                                                     {"5 LAKH", 500000.0},
                                                     {"2.5lakh", 250000.0},
                                                     {"5 သိန်း", 500000.0},
                                                     {"၅ သိန်း", 500000.0},
                                                     {"5000", 5000.0},
                                                     {"lakh", std::nullopt},
                                                     {"သိန်း", std::nullopt},
                                                     {"5 lakhs", std::nullopt},
                                                     {"abc lakh", std::nullopt},
                                                     {"1e400 lakh", std::nullopt},
                                                     {"1e304 lakh", std::nullopt}})
        EXPECT_EQ(parse_amount(c.text), c.want) << c.text;
    // Below 100,000 nothing is shown. Above it the text is "≈ " plus the lakh count in Myanmar
    // digits with at most two decimals and grouped thousands, so 123,456,789 / 100,000 =
    // 1,234.56789 gives ၁,၂၃၄.၅၇; NaN shows nothing.
    const std::string lakh = " သိန်း";
    struct Shown { double value; std::string want; };
    for (const Shown &c : std::initializer_list<Shown>{
             {99999, ""},
             {100000, "≈ ၁" + lakh},
             {1028000, "≈ ၁၀.၂၈" + lakh},
             {1025000, "≈ ၁၀.၂၅" + lakh},
             {1050000, "≈ ၁၀.၅" + lakh},    // trailing zero dropped
             {1000500, "≈ ၁၀" + lakh},           // 1000.5 thousands: half to even
             {-250000, "≈ -၂.၅" + lakh},
             {123456789, "≈ ၁,၂၃၄.၅၇" + lakh},
             {std::nan(""), ""}})
        EXPECT_EQ(lakh_text(c.value), c.want) << c.value;
    // Figures far past the ledger's limit (old data, the cloud) still read as
    // lakh: the hundredths stay two digits (undefined behaviour once).
    for (double huge : {1.95109e143, -1e300, std::numeric_limits<double>::max()}) {
        // For these only the "≈ " prefix and the lakh suffix are checked, not the digits.
        const std::string text = lakh_text(huge);
        EXPECT_EQ(text.rfind("≈ ", 0), 0u) << huge;
        EXPECT_EQ(text.substr(text.size() - lakh.size()), lakh) << huge;
    }
}

// Unicode white space such as NBSP, ideographic, em and thin spaces, NEL and the line and
// paragraph separators is removed at both ends only. In the last case the lone 0xC2 and 0xA0 bytes
// do not form an NBSP, so nothing is trimmed.
TEST(Text, TrimTakesEveryUnicodeSpaceAtBothEnds) {
    struct Case { const char *in, *want; };
    for (auto c : {Case{"  Cash\t\n", "Cash"}, Case{"Cash\u00a0", "Cash"}, Case{"\u3000Food\u3000", "Food"},
                   Case{"\u2003\u2009K Pay\u202f\u205f", "K Pay"}, Case{"\u0085x\u2028\u2029", "x"},
                   Case{"\u1680\u2000\u200aa\u00a0b\u3000", "a\u00a0b"},  // inner spaces stay
                   Case{"\u00a0\u3000\t", ""}, Case{"", ""},
                   // Not white space: zero-width space, byte order mark, Myanmar letters, stray bytes.
                   Case{"\u200bCash\ufeff", "\u200bCash\ufeff"}, Case{" \u1000\u103b\u1015\u103a ", "\u1000\u103b\u1015\u103a"},
                   Case{"\xc2 a \xa0", "\xc2 a \xa0"}})
        EXPECT_EQ(trim(c.in), c.want) << c.in;
}

// The store and the session (QString::trimmed) trim the same characters.
TEST(Text, TrimMatchesQtOnEveryCodePoint) {
    // Surrogates are skipped because they are not code points a string can carry alone; every
    // other code point goes on both sides of "a", so both ends of the trim are compared. ASSERT
    // stops at the first mismatch instead of reporting up to a million failures.
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const QString one = QString::fromUcs4(&cp, 1);
        const std::string text = (one + "a" + one).toStdString();
        ASSERT_EQ(trim(text), QString::fromStdString(text).trimmed().toStdString()) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
    }
}

// The made form has spaces around the arrow. Splitting accepts any spacing and trims each side,
// but text with no arrow, with two arrows, or missing gives two empty halves.
TEST(Transfer, SplitAndMake) {
    using P = std::pair<std::optional<std::string>, std::optional<std::string>>;
    EXPECT_EQ(make_transfer_wallet("Cash", "KPay"), "Cash -> KPay");
    EXPECT_EQ(split_transfer_wallet("Cash -> KPay"), P("Cash", "KPay"));
    EXPECT_EQ(split_transfer_wallet("Cash->KPay"), P("Cash", "KPay"));
    EXPECT_EQ(split_transfer_wallet("  K Pay  ->  Banking "), P("K Pay", "Banking"));
    EXPECT_EQ(split_transfer_wallet("Cash"), P());
    EXPECT_EQ(split_transfer_wallet("a -> b -> c"), P());
    EXPECT_EQ(split_transfer_wallet(std::nullopt), P());
}

// A month counts only when the end day reaches the start day, so 15 Jan to 14 Feb is 0. An end
// before the start or an unreadable date gives 0, and slash dates are read too.
TEST(Interest, MonthsElapsed) {
    struct Case { const char *start, *end; int want; };
    for (auto c : {Case{"2024-01-15", "2024-02-14", 0}, Case{"2024-01-15", "2024-02-15", 1},
                   Case{"2024-01-31", "2024-02-29", 0}, Case{"2024-01-31", "2024-03-01", 1},
                   Case{"2024-01-31", "2024-03-30", 1}, Case{"2024-01-31", "2024-03-31", 2},
                   Case{"2024-02-29", "2025-02-28", 11}, Case{"2024-05-01", "2024-03-01", 0},
                   Case{"15/01/2024", "15/02/2024", 1}, Case{"bad", "2024-03-01", 0}, Case{"2024-01-01", "bad", 0}})
        EXPECT_EQ(months_elapsed(std::string_view(c.start), std::string_view(c.end)), c.want) << c.start << " " << c.end;
    EXPECT_EQ(months_elapsed(std::nullopt, std::string_view("2024-03-01")), 0);
}

TEST(Interest, SimpleMonthlyInterestAndSettlementNote) {
    // From 10 Jan to 9 Apr is 2 months, because the 9th falls short of the 10th, so 50,000 × 3% ×
    // 2 = 3,000.
    auto di = calc_debt_interest(50000, 3, std::string_view("2024-01-10"), std::string_view("2024-04-09"));
    EXPECT_EQ(di.months, 2);
    EXPECT_DOUBLE_EQ(di.interest, 3000);
    // With no rate the interest is 0 whatever the span.
    EXPECT_DOUBLE_EQ(calc_debt_interest(100, std::nullopt, std::string_view("2024-01-01"), std::string_view("2025-01-01")).interest, 0);

    // The note is "name — note (incl. Nmo interest X)" with X in grouped digits. Zero interest
    // drops the bracket even when months are set, and an empty or missing note drops the dash
    // part.
    DebtInterest three{3, 6000};
    EXPECT_EQ(settlement_note("P", std::string("rent"), three), "P \u2014 rent (incl. 3mo interest 6,000)");
    EXPECT_EQ(settlement_note("P", std::string("rent"), DebtInterest{5, 0}), "P \u2014 rent");
    EXPECT_EQ(settlement_note("P", std::string(""), three), "P (incl. 3mo interest 6,000)");
    EXPECT_EQ(settlement_note("P", std::nullopt, DebtInterest{}), "P");
    EXPECT_EQ(settlement_type("owed_to_me"), "Income");
    EXPECT_EQ(settlement_type("i_owe"), "Expense");
}

// Dates sort descending, and within one date the higher id comes first, so 3 comes before 1.
TEST(TableOrder, NewestDayFirstThenNewestEntry) {
    auto row = [](std::int64_t id, const char *date) {
        TransactionRow r;
        r.id = id;
        r.date = date;
        return r;
    };
    auto ids = [](const std::vector<TransactionRow> &rows) {
        std::vector<std::int64_t> out;
        for (const auto &r : rows) out.push_back(r.id);
        return out;
    };
    std::vector<TransactionRow> rows = {row(1, "2024-03-02"), row(2, "2024-03-01"), row(3, "2024-03-02"),
                                        row(4, "2023-12-31")};
    EXPECT_EQ(ids(sort_newest_first(rows)), (std::vector<std::int64_t>{3, 1, 2, 4}));
    // Any date not in the stored form sorts as text, like the database does.
    rows.push_back(row(5, "2024-3-9"));
    rows.push_back(row(6, ""));
    EXPECT_EQ(ids(sort_newest_first(rows)), (std::vector<std::int64_t>{5, 3, 1, 2, 4, 6}));
}

TEST(ListOrder, DropIndexIsTheFirstRowWhoseMidpointLiesBelowThePointer) {
    // Rows A, B, C, D 30 px high from y = 100: midpoints 115, 145, 175, 205.
    std::vector<std::optional<RowSpan>> rows;
    for (int i = 0; i < 4; ++i) rows.push_back(RowSpan{100 + 30 * i, 30});
    struct Case { int y; int index; };
    for (const auto &c : {Case{50, 0}, Case{114, 0}, Case{115, 1}, Case{160, 2}, Case{190, 3}, Case{205, 4},
                          Case{900, 4}})
        EXPECT_EQ(find_drop_index(rows, c.y), c.index) << c.y;
    // A row that cannot be measured is passed over; a zero height counts as 1 px.
    rows[1].reset();
    EXPECT_EQ(find_drop_index(rows, 140), 2);
    // A zero-height row at y = 10 gives index 0, and an empty list always gives 0.
    EXPECT_EQ(find_drop_index({RowSpan{10, 0}}, 10), 0);
    EXPECT_EQ(find_drop_index({}, 10), 0);
}

// The target is a drop index into the original list: B dropped at 3 is removed and reinserted
// before D.
TEST(ListOrder, ReorderedFollowsTheWorkedExample) {
    const std::vector<std::string> abcd{"A", "B", "C", "D"};
    using V = std::vector<std::string>;
    struct Case { std::optional<int> from; int to; std::optional<V> result; };
    // Dropping at the row's own index or the one after it is no move, so it gives no value; a
    // missing or out-of-range source, or a target below 0 or past the end, also gives no value.
    const Case cases[] = {
        {1, 3, V{"A", "C", "B", "D"}},  // B between the midpoints of C and D
        {1, 1, std::nullopt},           // B between A and C: its own place
        {1, 2, std::nullopt},
        {1, 4, V{"A", "C", "D", "B"}},  // below D: last
        {1, 0, V{"B", "A", "C", "D"}},  // above A: first
        {3, 4, std::nullopt},           // the last row below itself
        {3, 99, std::nullopt},
        {0, -5, std::nullopt},
        {std::nullopt, 2, std::nullopt},
        {4, 0, std::nullopt},
        {-1, 0, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(reordered(abcd, c.from, c.to), c.result) << c.from.value_or(-9) << "->" << c.to;
    EXPECT_EQ(reordered({}, 0, 0), std::nullopt);
}

// Limits refuse negatives and blank text, while rates accept negatives and read blank text as 0;
// both refuse grouping, overflow and non-digits but accept Myanmar digits.
TEST(FormInput, BudgetLimitsAndRatesAsTyped) {
    struct Case { const char *text; std::optional<double> limit; std::optional<double> rate; };
    const Case cases[] = {
        {" 2000 ", 2000.0, 2000.0}, {"0", 0.0, 0.0},          {"-0", 0.0, -0.0},         {"1500.75", 1500.75, 1500.75},
        {"2,000", std::nullopt, std::nullopt},                {"abc", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},                {"-5", std::nullopt, -5.0},
        {"", std::nullopt, 0.0},                              {"   ", std::nullopt, 0.0},
        {"၁၀၀", 100.0, 100.0},                             {"💰", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parse_budget_limit(c.text), c.limit) << c.text;
        EXPECT_EQ(parse_interest_rate(c.text), c.rate) << c.text;
    }
    // A typed "-0" limit comes back as plain zero, because EXPECT_EQ alone cannot tell -0.0 from
    // 0.0.
    EXPECT_FALSE(std::signbit(*parse_budget_limit("-0")));
    // Text with no grouping and no exponent, using the shortest digits that give the same double
    // back; -0 shows as "0".
    EXPECT_EQ(plain_number_text(1234567), "1234567");
    EXPECT_EQ(plain_number_text(100000), "100000");
    EXPECT_EQ(plain_number_text(1e-7), "0.0000001");
    EXPECT_EQ(plain_number_text(2.5), "2.5");
    EXPECT_EQ(plain_number_text(0.1 + 0.2), "0.30000000000000004");  // exact, so a save keeps it
    EXPECT_EQ(plain_number_text(-0.0), "0");
}

// Counts code points, not bytes: a three-code-point Myanmar word gives 3 and an emoji counts as 1.
TEST(Text, CharCountCountsCodePoints) {
    EXPECT_EQ(char_count("Cash"), 4u);
    EXPECT_EQ(char_count("ငွေ"), 3u);
    EXPECT_EQ(char_count("💰x"), 2u);
    EXPECT_EQ(char_count(""), 0u);
}
