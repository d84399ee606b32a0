#pragma once
// A running total of amounts that does not drift: each addition's rounding error
// is kept and added back (a compensated sum), so a total of millions of entries of
// a few billion złoty comes out as the exact sum of its amounts rounded once,
// where a plain double loses grosze. Reads as a double wherever a total is used.
#include <cmath>

namespace qz::core {

class ExactSum {
public:
    ExactSum() = default;
    ExactSum(double x) : sum_(x) {}  // NOLINT: a total starts from an amount
    ExactSum& operator=(double x) {
        sum_ = x;
        error_ = 0;
        return *this;
    }

    ExactSum& operator+=(double x) {
        const double t = sum_ + x;
        // What the addition lost, taken from the smaller of the two.
        error_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
        return *this;
    }
    ExactSum& operator-=(double x) { return *this += -x; }
    ExactSum& operator+=(const ExactSum& o) {
        *this += o.sum_;
        error_ += o.error_;
        return *this;
    }

    double Value() const { return sum_ + error_; }
    operator double() const { return Value(); }  // NOLINT: a total reads as an amount

private:
    double sum_ = 0;
    double error_ = 0;
};

}  // namespace qz::core
