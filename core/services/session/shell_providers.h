// The providers the application frame reads in the opened profile: the settings controller, the reading state
// of the interface (the key/value states of the user database) and the content library's first load.
#pragma once

#include "core/app/providers.h"

namespace sorel {

class ContentController;
class SettingsController;
class StateStore;

const Provider<SettingsController>& settingsControllerProvider();
const Provider<StateStore>& readingStateStoreProvider();
const Provider<ContentController>& contentControllerProvider();

} // namespace sorel
