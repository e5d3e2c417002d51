// The bounds that the template readers clamp their numbers to.
#pragma once

#include <cstdint>
#include <limits>

namespace sorel::template_limits {

inline constexpr std::int64_t intMin = std::numeric_limits<int>::min();
inline constexpr std::int64_t intMax = std::numeric_limits<int>::max();
inline constexpr double big = std::numeric_limits<double>::max();

} // namespace sorel::template_limits
