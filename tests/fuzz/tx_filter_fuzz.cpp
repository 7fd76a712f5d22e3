// The transaction filter over rows and conditions built from the input: it
// never fails, keeps the rows' order, passes exactly the rows that pass one by
// one, and the newest-first order is a permutation of its input.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "store/tx_filter.h"
#include "tests/fuzz/fuzz_input.h"

using namespace korvi;

namespace {

std::optional<std::string> opt(std::string_view s) {
    if (s == "~") return std::nullopt;
    return std::string(s);
}

std::optional<double> opt_number(std::string_view s) {
    if (s.size() < sizeof(double)) return std::nullopt;
    double v = 0;
    std::memcpy(&v, s.data(), sizeof v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    // Line 1: the filter's fields separated by '|'; every further line a row.
    auto lines = fuzz::split_fields(in, '\n', 64);
    auto f = fuzz::split_fields(lines[0], '|', 8);
    f.resize(8);
    TxFilter filter{opt(f[0]), opt(f[1]), opt(f[2]), opt(f[3]), opt(f[4]), opt_number(f[5]), opt_number(f[6]),
                    opt(f[7])};

    std::vector<TransactionRow> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        auto r = fuzz::split_fields(lines[i], '|', 7);
        r.resize(7);
        TransactionRow row;
        row.id = static_cast<std::int64_t>(i);
        row.date = r[0];
        row.type = r[1];
        row.category = r[2];
        row.wallet = r[3];
        row.amount = opt_number(r[4]).value_or(static_cast<double>(r[4].size()));
        row.note = opt(r[5]);
        row.currency = opt(r[6]);
        rows.push_back(std::move(row));
    }

    const Rates rates;
    // Rows are compared by id: an amount that is not a number equals nothing.
    std::vector<std::int64_t> passed, one_by_one;
    for (const auto &row : filter_tx_rows(rows, filter, rates)) passed.push_back(row.id);
    for (const auto &row : rows)
        if (tx_passes_filter(row, filter, rates)) one_by_one.push_back(row.id);
    KORVI_FUZZ_EXPECT(passed == one_by_one, in);

    auto sorted = sort_newest_first(rows);
    KORVI_FUZZ_EXPECT(sorted.size() == rows.size(), in);
    auto ids = [](const std::vector<TransactionRow> &v) {
        std::vector<std::int64_t> out;
        for (const auto &r : v) out.push_back(r.id);
        std::sort(out.begin(), out.end());
        return out;
    };
    KORVI_FUZZ_EXPECT(ids(sorted) == ids(rows), in);
    (void)ascii_lower(in);
    return 0;
}
