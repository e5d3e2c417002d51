// The providers of the template editor in the profile scope: the folder shown by the template list of each mode.
#pragma once

#include "core/app/providers.h"

namespace sorel {

class TemplateFolderController;

// One controller per mode, built in the profile scope (with the projection folder's store), so a profile switch
// or a restart starts again at none.
const Provider<TemplateFolderController>& templateFolderProvider(bool announcement);

} // namespace sorel
