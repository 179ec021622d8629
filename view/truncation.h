#pragma once
// Real-to-integer conversion of the star model: toward zero, as a C cast does, but defined for every input.

#include <climits>
#include <cmath>

namespace truncation {
// `v` rounded to an integer in the current rounding mode: floor(v) or ceil(v). REQUIRES: v within the int range.
inline int RoundedInMode(double v) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
    // The x87 conversion without the two control-word changes a cast makes: those stall the pipeline, and a
    // paint converts millions of values.
    int r;
    __asm__("fistpl %0" : "=m"(r) : "t"(v) : "st");
    return r;
#else
    return static_cast<int>(v); // already a single instruction
#endif
}
} // namespace truncation

// `v` truncated toward zero. Values beyond the 32-bit range saturate and NaN gives 0, so a corrupt file or an
// absurd coordinate never reaches an undefined conversion.
inline int TruncateToInt(double v) {
    if (!(v > -2147483648.0 && v < 2147483647.0)) { // NaN as well
        if (std::isnan(v))
            return 0;
        return v >= 2147483647.0 ? INT_MAX : INT_MIN;
    }
#if !defined(__i386__) || defined(__SSE2_MATH__)
    return static_cast<int>(v); // in range, the conversion instruction itself truncates toward zero
#else
    const int r = truncation::RoundedInMode(v);
    // r is floor(v) or ceil(v): step back toward zero when it went past v.
    if (v >= 0)
        return r > v ? r - 1 : r;
    return r < v ? r + 1 : r;
#endif
}
