// The JSON value type alone, for headers that only name it in declarations (parameters, results, aliases), and the
// stored colour type. A file that builds, reads or copies values includes core/json/json.h.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace sorel {

using Json = nlohmann::ordered_json;

namespace json {

// A 32-bit ARGB colour kept as an unsigned integer.
using Argb = std::uint32_t;

} // namespace json
} // namespace sorel
