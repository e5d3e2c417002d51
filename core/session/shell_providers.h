// The providers the application frame reads in the opened profile: the settings controller and the answers
// derived from it (usage mode, shown modules), the reading state of the interface (the key/value states of the
// user database), the content library's first load, the interface texts, and the layout state shared between
// pages (section sidebar, songbook divider, return window).
#pragma once

#include "core/app/providers.h"

namespace sorel {

class ContentController;
class ContentRepository;
class InterfaceTranslationsController;
class ReturnWindowController;
class SidebarController;
class SidebarWidthController;
class SettingsController;
class SetupController;
class SongbookSplitController;
class StateStore;
enum class AppModule;

const Provider<SettingsController>& settingsControllerProvider();
// The usage mode: true in projection mode, and while the profile's settings cannot be read. It publishes only
// when the mode changes.
const Provider<StateNotifier<bool>>& projectionModeProvider();
// Whether `module` is shown in the profile (`AppSettings::shows`; shown while the settings cannot be read). One
// provider per module, publishing only when its answer changes.
const Provider<StateNotifier<bool>>& moduleShownProvider(AppModule module);
// Whether content-library updates are looked for automatically (on while the settings cannot be read); it
// publishes only when the setting changes.
const Provider<StateNotifier<bool>>& updateChecksProvider();
const Provider<StateStore>& readingStateStoreProvider();
// The profile's reading-state store, or null where no profile is open.
const Provider<StateStore>& optionalReadingStateProvider();
// The first-run set-up of the opened profile, over its optional reading-state store and this copy's install id.
const Provider<SetupController>& setupControllerProvider();
const Provider<ContentController>& contentControllerProvider();
// The messages of the content database, rebuilt when the databases change.
const Provider<ContentRepository>& contentRepositoryProvider();
// The downloaded interface texts, read from the content database when first asked for.
const Provider<InterfaceTranslationsController>& interfaceTranslationsProvider();
// The section sidebar of every page; its open state starts over with every profile.
const Provider<SidebarController>& sidebarControllerProvider();
// The sidebar's width and the songbook page's divider, read from and saved into the profile's "interface" state
// (neither read nor saved without a profile).
const Provider<SidebarWidthController>& sidebarWidthProvider();
const Provider<SongbookSplitController>& songbookSplitProvider();
// The placement of the floating return window; it starts over with every profile.
const Provider<ReturnWindowController>& returnWindowProvider();

} // namespace sorel
