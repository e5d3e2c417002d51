#include "core/services/ndi/runner_exports.h"

#include <dlfcn.h>

namespace sorel::ndi {

ExportLookup runningExecutableExports()
{
    return [](const char* name) -> void* {
        // The main program's handle: its exports (built with them exported) and those of the libraries it loaded
        // globally; the NDI runtime and the stand-in are loaded locally, so their names never answer here.
        static void* const self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
        if (!self)
            return nullptr;
        return dlsym(self, name);
    };
}

} // namespace sorel::ndi
