#pragma once
// Real-to-integer conversion of the star model: toward zero, as a C cast does, but defined for every input.

#include <climits>
#include <cmath>

// `v` truncated toward zero. Values beyond the 32-bit range saturate and NaN gives 0, so a corrupt file or an
// absurd coordinate never reaches an undefined conversion.
inline int TruncateToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}
