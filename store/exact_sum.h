#pragma once
// A sum of doubles kept exactly, as a list of non-overlapping partials
// (Shewchuk's method, as Python's math.fsum). The value is the exact sum
// rounded once, so it does not depend on the order of the additions, and
// taking a value away again leaves what summing the rest gives, bit for bit.
// That lets a figure kept up to date change by change equal one computed
// from all rows at once.

#include <vector>

namespace korvi {

class ExactSum {
public:
    void add(double x);
    void subtract(double x) { add(-x); }
    double value() const;
    bool empty() const { return partials_.empty() && special_ == 0 && !overflowed_; }

private:
    std::vector<double> partials_;  // increasing magnitude, no overlap
    double special_ = 0;            // infinities and NaN, summed plainly
    bool overflowed_ = false;       // an intermediate left the finite range
    double plain_ = 0;              // the plain sum, used only after overflow
};

}  // namespace korvi
