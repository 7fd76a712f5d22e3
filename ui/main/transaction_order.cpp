/*
 * Builds and keeps the orders of the ledger rows. Each text field gets a rank table made lazily
 * from the pool numbers of live rows, and a newest-first order of slots is cached as the base.
 * sorted() reorders that base by the chosen key: a counting sort by rank for dates and texts, and
 * a 16-bit radix sort over sortable_bits for amounts. Both sorts are stable, so ties stay newest
 * first. changed() drops the base and any table lacking a new text so the next sort rebuilds them,
 * and before() answers the same order for two single rows.
 */
#include "ui/main/transaction_order.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string_view>

namespace korvi {

namespace {

// Marks a pool number that has no rank in a table; changed() uses it to spot a text the table has
// not seen.
constexpr std::uint32_t NO_RANK = std::numeric_limits<std::uint32_t>::max();

unsigned char lower(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Only ASCII A to Z are folded; bytes of multibyte UTF-8 text pass unchanged and compare as
    // bytes.
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// As ascii_lower(a).compare(ascii_lower(b)), without making the strings.
int compare_lower(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = lower(a[i]), y = lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // On an equal common part the shorter string comes first, so "foo" sorts before "food".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compare_plain(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The first eight bytes (lower-cased or not) as a number that sorts as they do.
std::uint64_t prefix_of(std::string_view s, bool lowered) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < s.size() ? (lowered ? lower(s[i]) : static_cast<unsigned char>(s[i])) : 0u);
    return v;
}

}  // namespace

std::uint64_t sortable_bits(double v) {
    // -0.0 == 0 holds, so -0 is turned into +0 and both get one key.
    if (v == 0) v = 0.0;
    const auto b = std::bit_cast<std::uint64_t>(v);
    constexpr std::uint64_t SIGN = 1ull << 63;
    // Positives get the sign bit set and land above every negative; negatives are fully inverted,
    // so a larger magnitude gives a smaller key. For example, 1.0 (0x3FF0…) becomes 0xBFF0…, while
    // -1.0 (0xBFF0…) becomes 0x400F…, which is lower.
    return (b & SIGN) ? ~b : (b | SIGN);
}

int RowOrder::compare_text(Field f, std::uint32_t a, std::uint32_t b) const {
    if (a == b) return 0;
    const std::string &x = m_rows->text(a), &y = m_rows->text(b);
    // Date and type compare byte for byte and the other fields ignore ASCII case; ranks() passes
    // the same choice to prefix_of, so prefixes and full comparisons agree.
    return f == F_DATE || f == F_TYPE ? compare_plain(x, y) : compare_lower(x, y);
}

namespace {

std::uint32_t field_of(const LedgerRow &r, int f) {
    switch (f) {
    case 0: return r.date;
    case 1: return r.type;
    case 2: return r.category;
    case 3: return r.wallet;
    default: return r.note;
    }
}

}  // namespace

const RowOrder::Ranks &RowOrder::ranks(Field f) {
    Ranks &rk = m_ranks[f];
    if (rk.valid) return rk;
    // The texts in use, each once.
    std::vector<std::uint8_t> seen(m_rows->texts().size(), 0);
    std::vector<std::uint32_t> ids;
    for (const LedgerRow &r : m_rows->slots()) {
        if (!r.live) continue;
        const std::uint32_t id = field_of(r, f);
        if (!seen[id]) {
            seen[id] = 1;
            ids.push_back(id);
        }
    }
    const bool lowered = !(f == F_DATE || f == F_TYPE);
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t id;
    };
    std::vector<Entry> entries;
    entries.reserve(ids.size());
    for (std::uint32_t id : ids) entries.push_back({prefix_of(m_rows->text(id), lowered), id});
    // The integer prefixes settle most pairs; only texts that share eight bytes need the full
    // comparison.
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : compare_text(f, a.id, b.id) < 0;
    });
    std::uint32_t top = 0;
    for (std::uint32_t id : ids) top = std::max(top, id);
    // The table reaches only the highest pool number in use; changed() treats a number beyond it
    // like NO_RANK.
    rk.of.assign(ids.empty() ? 0 : std::size_t(top) + 1, NO_RANK);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Texts equal as keys ("Food" and "food") share a rank.
        if (i > 0 && (entries[i].prefix != entries[i - 1].prefix ||
                      compare_text(f, entries[i - 1].id, entries[i].id) != 0))
            ++rank;
        rk.of[entries[i].id] = rank;
    }
    // For the texts "bar", "Food", "food" and "tea", the ranks are 0, 1, 1, 2 and the count is 3;
    // with no live rows the count is 0.
    rk.count = entries.empty() ? 0 : rank + 1;
    rk.valid = true;
    return rk;
}

void RowOrder::changed(const LedgerRow &r) {
    m_base_valid = false;
    if (!r.live) return;
    for (int f = 0; f < F_COUNT; ++f) {
        Ranks &rk = m_ranks[f];
        const std::uint32_t id = field_of(r, f);
        // A valid table that lacks the row's text is rebuilt at the next ranks() call. A text that
        // falls out of use only leaves a gap in the ranks, and their order still holds.
        if (rk.valid && (id >= rk.of.size() || rk.of[id] == NO_RANK)) rk.valid = false;
    }
}

const std::vector<std::uint32_t> &RowOrder::newest_first() {
    if (m_base_valid) return m_base;
    // Slots run in ascending id: a counting sort by date rank, taking the
    // slots from the last, leaves each day's rows highest id first.
    const Ranks &dates = ranks(F_DATE);
    std::vector<std::uint32_t> start(std::size_t(dates.count) + 1, 0);
    const auto &slots = m_rows->slots();
    for (const LedgerRow &r : slots)
        if (r.live) ++start[dates.count - 1 - dates.of[r.date] + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    m_base.assign(m_rows->live_count(), 0);
    for (std::size_t s = slots.size(); s-- > 0;)
        if (slots[s].live) m_base[start[dates.count - 1 - dates.of[slots[s].date]]++] = static_cast<std::uint32_t>(s);
    m_base_valid = true;
    return m_base;
}

namespace {

// A stable LSD radix sort of `items` by their 64-bit keys, 16 bits a pass;
// a pass in which every key has the same digit is skipped.
struct Keyed {
    std::uint64_t key;
    std::uint32_t slot;
};
void radix_sort(std::vector<Keyed> &items) {
    std::vector<Keyed> tmp(items.size());
    std::vector<std::uint32_t> count(65536);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (const Keyed &k : items) ++count[(k.key >> shift) & 0xffff];
        // Checking only the first item's digit suffices: if its bucket holds every item, all items
        // share that digit.
        if (!items.empty() && count[(items.front().key >> shift) & 0xffff] == items.size()) continue;
        std::uint32_t sum = 0;
        for (auto &c : count) {
            const std::uint32_t n = c;
            // Turns the counts into start positions: counts 2,0,3 give starts 0,2,2.
            c = sum;
            sum += n;
        }
        // Scattering in input order keeps equal digits in order, so later passes keep earlier
        // ones, and equal keys keep the base order. Swapping leaves the latest result in items,
        // even when passes are skipped.
        for (const Keyed &k : items) tmp[count[(k.key >> shift) & 0xffff]++] = k;
        items.swap(tmp);
    }
}

}  // namespace

std::vector<std::uint32_t> RowOrder::sorted(RowKyat &kyat) {
    const std::vector<std::uint32_t> &base = newest_first();
    Field f = F_COUNT;
    switch (m_key) {
    case SortKey::Newest: return base;
    // Ascending time is the base reversed, so within a day the lowest id comes first, matching
    // before().
    case SortKey::Time: return m_desc ? base : std::vector<std::uint32_t>(base.rbegin(), base.rend());
    case SortKey::Amount: {
        // Keys read in slot order (one pass through memory), sorted in the
        // default order so that equal amounts keep it.
        const auto &slots = m_rows->slots();
        std::vector<std::uint64_t> key_of(slots.size());
        for (std::size_t s = 0; s < slots.size(); ++s)
            if (slots[s].live) {
                const std::uint64_t k = sortable_bits(kyat(slots[s]));
                // Inverting every bit reverses the unsigned order, so descending is still an
                // ascending radix sort and equal amounts stay newest first.
                key_of[s] = m_desc ? ~k : k;
            }
        std::vector<Keyed> keyed(base.size());
        for (std::size_t i = 0; i < base.size(); ++i) keyed[i] = {key_of[base[i]], base[i]};
        radix_sort(keyed);
        std::vector<std::uint32_t> out(keyed.size());
        for (std::size_t i = 0; i < keyed.size(); ++i) out[i] = keyed[i].slot;
        return out;
    }
    case SortKey::Type: f = F_TYPE; break;
    case SortKey::Category: f = F_CATEGORY; break;
    case SortKey::Wallet: f = F_WALLET; break;
    case SortKey::Note: f = F_NOTE; break;
    }
    // A stable counting sort of the default order by the key's rank.
    const Ranks &rk = ranks(f);
    const auto &slots = m_rows->slots();
    std::vector<std::uint32_t> bucket_of(slots.size());
    for (std::size_t s = 0; s < slots.size(); ++s)
        if (slots[s].live) {
            const std::uint32_t r = rk.of[field_of(slots[s], f)];
            // Descending flips the rank: with a count of 3, rank 0 goes to bucket 2. Ties still
            // keep the base order.
            bucket_of[s] = m_desc ? rk.count - 1 - r : r;
        }
    std::vector<std::uint32_t> start(std::size_t(rk.count) + 1, 0);
    for (std::uint32_t s : base) ++start[bucket_of[s] + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<std::uint32_t> out(base.size());
    for (std::uint32_t s : base) out[start[bucket_of[s]]++] = s;
    return out;
}

bool RowOrder::newest_before(const LedgerRow &a, const LedgerRow &b) const {
    const int c = compare_text(F_DATE, a.date, b.date);
    return c != 0 ? c > 0 : a.id > b.id;
}

bool RowOrder::before(const LedgerRow &a, const LedgerRow &b, RowKyat &kyat) const {
    Field f = F_COUNT;
    switch (m_key) {
    case SortKey::Newest: return newest_before(a, b);
    case SortKey::Time:
        if (m_desc) return newest_before(a, b);
        return newest_before(b, a);
    case SortKey::Amount: {
        const std::uint64_t x = sortable_bits(kyat(a)), y = sortable_bits(kyat(b));
        // Matches the inverted keys sorted() uses; equal amounts, -0 and 0 included, fall back to
        // newest first.
        if (x != y) return m_desc ? x > y : x < y;
        return newest_before(a, b);
    }
    case SortKey::Type: f = F_TYPE; break;
    case SortKey::Category: f = F_CATEGORY; break;
    case SortKey::Wallet: f = F_WALLET; break;
    case SortKey::Note: f = F_NOTE; break;
    }
    const int c = compare_text(f, field_of(a, f), field_of(b, f));
    if (c != 0) return m_desc ? c > 0 : c < 0;
    return newest_before(a, b);
}

}  // namespace korvi
