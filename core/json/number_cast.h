// Outside numbers (JSON members, pages' messages) made integers: truncated toward zero and saturated at the bounds
// of the type, so a value beyond them (1e300) never reaches a cast whose result is undefined.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace sorel::json {

// Not-a-number gives `fallback`; the infinities saturate like any value beyond the bounds.
template <std::integral T>
T saturatingInteger(double value, T fallback = 0)
{
    if (std::isnan(value))
        return fallback;
    // `high`, the first value past the type, is a power of two: exact as a double for every integral type.
    constexpr double low = double(std::numeric_limits<T>::min());
    constexpr double high = double(std::numeric_limits<T>::max()) + 1.0;
    if (value <= low)
        return std::numeric_limits<T>::min();
    if (value >= high)
        return std::numeric_limits<T>::max();
    return T(value);
}

} // namespace sorel::json
