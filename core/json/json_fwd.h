// The JSON value type alone, for headers that only name it in declarations (parameters, results, aliases). A file
// that builds, reads or copies values includes core/json/json.h.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace sorel {

using Json = nlohmann::ordered_json;

} // namespace sorel
