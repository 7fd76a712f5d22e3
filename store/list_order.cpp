/*
 * Turns a pointer position into a drop index over laid-out rows, and applies a drag from one list
 * position to another.
 */
#include "store/list_order.h"

#include <algorithm>

namespace korvi {

int find_drop_index(const std::vector<std::optional<RowSpan>> &rows, int pointer_y) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        // Rows without a span are skipped, and a height below 1 counts as 1. With top 100 and
        // height 20 the midpoint is 110; any point above it drops before that row.
        const double mid = rows[i]->top + std::max(rows[i]->height, 1) / 2.0;
        if (pointer_y < mid) return static_cast<int>(i);
    }
    return static_cast<int>(rows.size());
}

std::optional<std::vector<std::string>> reordered(const std::vector<std::string> &list, std::optional<int> from,
                                                  int to) {
    const int n = static_cast<int>(list.size());
    if (!from || *from < 0 || *from >= n) return std::nullopt;
    // The target counts gaps before the item is removed. For [a,b,c,d], dragging from 1 to 3
    // becomes 2, which gives [a,c,b,d].
    if (to > *from) --to;
    to = std::clamp(to, 0, n - 1);
    if (to == *from) return std::nullopt;
    std::vector<std::string> out = list;
    std::string moved = std::move(out[static_cast<std::size_t>(*from)]);
    out.erase(out.begin() + *from);
    out.insert(out.begin() + to, std::move(moved));
    return out;
}

}  // namespace korvi
