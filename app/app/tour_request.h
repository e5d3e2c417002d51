// The request for a guided tour: true from the moment the menu or the end of the set-up asks for one until the
// frame, after its next frame, starts it. Asking twice before that starts one tour.
#pragma once

#include "core/app/providers.h"

namespace sorel::app {

const Provider<StateNotifier<bool>>& tourRequestProvider();

} // namespace sorel::app
