// The providers the application frame reads in the opened profile: the settings controller, the reading state
// of the interface (the key/value states of the user database), the content library's first load, the
// interface texts and the section sidebar.
#pragma once

#include "core/app/providers.h"

namespace sorel {

class ContentController;
class InterfaceTranslationsController;
class SidebarController;
class SettingsController;
class StateStore;

const Provider<SettingsController>& settingsControllerProvider();
const Provider<StateStore>& readingStateStoreProvider();
const Provider<ContentController>& contentControllerProvider();
// The downloaded interface texts, read from the content database when first asked for.
const Provider<InterfaceTranslationsController>& interfaceTranslationsProvider();
// The section sidebar of every page; its open state lasts for the run, across profiles.
const Provider<SidebarController>& sidebarControllerProvider();

} // namespace sorel
