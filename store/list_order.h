#pragma once
// Where a dragged row of a user-ordered list lands, and the order that
// results. Pure: the window measures its rows and stores the answer.

#include <optional>
#include <string>
#include <vector>

namespace korvi {

// A painted row's vertical extent on screen.
struct RowSpan {
    int top = 0;
    int height = 0;
};

// The position of the first row whose midpoint (top plus half the height,
// counted as at least 1 pixel) lies below `pointer_y`; rows whose geometry
// could not be read (no value) are skipped. Below every midpoint: the number
// of rows, after the last one.
int find_drop_index(const std::vector<std::optional<RowSpan>> &rows, int pointer_y);

// The list with the entry at `from` moved to the drop position `to`. A drop
// below the entry counts one less (the entry no longer sits above it); the
// target is clamped into the list. No value when nothing moves: `from`
// absent or outside the list, or the entry dropped on its own place.
std::optional<std::vector<std::string>> reordered(const std::vector<std::string> &list, std::optional<int> from,
                                                  int to);

}  // namespace korvi
