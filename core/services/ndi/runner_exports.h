// The runner's exported C functions, looked up by name among the running executable's own exports. A program
// started otherwise (the tests' binaries, the network host) has none, and every binding over them stays off.
#pragma once

#include <functional>

namespace sorel::ndi {

// A symbol of the running program by name; null when it has none.
using ExportLookup = std::function<void*(const char* name)>;

// The running executable's exports (the dynamic loader's view of the main program).
ExportLookup runningExecutableExports();

} // namespace sorel::ndi
