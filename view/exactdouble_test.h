#pragma once
// IEEE 754 double arithmetic done in integers, for tests: each operation gives the double nearest to the exact
// result (ties to even), as one double operation does, whatever unit or precision the compiler computes with.
#include <algorithm>
#include <cmath>
#include <cstdint>

class ExactDouble {
  public:
    explicit ExactDouble(double d) {
        int e = 0;
        const double f = std::frexp(std::fabs(d), &e);
        negative = d < 0;
        mantissa = static_cast<uint64_t>(std::ldexp(f, 53)); // exact: 53 bits
        exponent = e - 53;
    }
    static ExactDouble Integer(int64_t v) { return ExactDouble(v < 0, v < 0 ? 0 - static_cast<uint64_t>(v) : v, 0); }

    // a / b for positive integers a < 2^10 and b <= a.
    static ExactDouble Divide(uint32_t a, uint32_t b) {
        const int shift = 53;
        const uint64_t n = static_cast<uint64_t>(a) << shift; // a / b >= 1: the quotient has at least 54 bits
        return Rounded(false, n / b, -shift, n % b != 0);
    }
    // this x (an integer below 2^10 in magnitude).
    ExactDouble TimesInteger(int v) const {
        const uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
        return Rounded(negative != (v < 0), mantissa * m, exponent, false);
    }
    ExactDouble Plus(const ExactDouble &o) const {
        if (o.mantissa == 0)
            return *this;
        if (mantissa == 0)
            return o;
        // Both on one exponent, the larger with 62 bits; the smaller loses its low bits into `sticky`.
        const int top = std::max(exponent + Bits(mantissa), o.exponent + Bits(o.mantissa));
        const int common = top - 62;
        bool sticky = false;
        uint64_t a = Aligned(*this, common, sticky);
        uint64_t b = Aligned(o, common, sticky);
        if (negative == o.negative)
            return Rounded(negative, a + b, common, sticky);
        const bool aLarger = a > b || (a == b && !sticky);
        const uint64_t big = aLarger ? a : b, small = aLarger ? b : a;
        // A lost fraction of the smaller makes the difference one less plus a fraction.
        return Rounded(aLarger ? negative : o.negative, big - small - (sticky ? 1 : 0), common, sticky);
    }
    double Value() const {
        const double v = std::ldexp(static_cast<double>(mantissa), exponent); // exact: mantissa < 2^53
        return negative ? -v : v;
    }

  private:
    ExactDouble(bool negative, uint64_t mantissa, int exponent)
        : negative(negative), mantissa(mantissa), exponent(exponent) {}

    static int Bits(uint64_t m) {
        int n = 0;
        for (; m; m >>= 1)
            ++n;
        return n;
    }
    static uint64_t Aligned(const ExactDouble &v, int common, bool &sticky) {
        const int shift = v.exponent - common;
        if (shift >= 0)
            return v.mantissa << shift;
        if (-shift >= 64) {
            sticky = sticky || v.mantissa != 0;
            return 0;
        }
        sticky = sticky || (v.mantissa & ((uint64_t(1) << -shift) - 1)) != 0;
        return v.mantissa >> -shift;
    }
    // m x 2^e plus a positive fraction of its lowest bit when `sticky`, rounded to 53 bits. With `sticky`, m has
    // at least 54 bits, so the fraction lies below the rounding bit.
    static ExactDouble Rounded(bool negative, uint64_t m, int e, bool sticky) {
        const int n = Bits(m) - 53;
        if (n <= 0)
            return ExactDouble(negative, m, e);
        uint64_t kept = m >> n;
        const uint64_t dropped = m & ((uint64_t(1) << n) - 1), half = uint64_t(1) << (n - 1);
        if (dropped > half || (dropped == half && (sticky || (kept & 1)))) {
            ++kept;
            if (kept >> 53)
                return ExactDouble(negative, kept >> 1, e + n + 1);
        }
        return ExactDouble(negative, kept, e + n);
    }

    bool negative;
    uint64_t mantissa;
    int exponent; // the value is mantissa x 2^exponent
};
