/*
 * Keeps a running sum of doubles exactly, as a list of non-overlapping partials. add folds each
 * new value through the partials with an exact two-term sum, keeping every nonzero rounding error.
 * value adds the partials back from the largest down and rounds once.
 */
#include "store/exact_sum.h"

#include <cmath>
#include <cstddef>

namespace korvi {

void ExactSum::add(double x) {
    plain_ += x;
    // plain_ takes every value, so it is ready if the partials ever overflow.
    if (!std::isfinite(x)) {
        special_ += x;
        return;
    }
    if (overflowed_) return;
    std::size_t i = 0;
    // For partials [1e16], adding 1.0 gives hi = 1e16 and lo = 1, which leaves [1, 1e16].
    for (double y : partials_) {
        if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
        const double hi = x + y;
        const double lo = y - (hi - x);
        if (!std::isfinite(hi)) {
            overflowed_ = true;
            return;
        }
        if (lo != 0.0) partials_[i++] = lo;
        x = hi;
    }
    partials_.resize(i);
    partials_.push_back(x);
}

double ExactSum::value() const {
    if (special_ != 0 || std::isnan(special_)) return special_;
    if (overflowed_) return plain_;
    std::size_t n = partials_.size();
    if (n == 0) return 0.0;
    double hi = partials_[--n];
    double lo = 0;
    while (n > 0) {
        const double x = hi;
        const double y = partials_[--n];
        hi = x + y;
        const double yr = hi - x;
        lo = y - yr;
        if (lo != 0.0) break;
    }
    // Round half to even across the remaining partials, as fsum does.
    if (n > 0 && ((lo < 0 && partials_[n - 1] < 0) || (lo > 0 && partials_[n - 1] > 0))) {
        const double y = lo * 2;
        const double x = hi + y;
        const double yr = x - hi;
        if (y == yr) hi = x;
    }
    return hi;
}

}  // namespace korvi
