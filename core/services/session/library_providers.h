// The providers of the message library's shared state in the opened profile: the content revision that
// everything reading messages watches, the speakers, the chosen content languages and the content installer.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"

namespace sorel {

class ChosenLanguages;
class ContentInstaller;
class SpeakerController;

// Grows after every install, update and removal of a content package; a value built with `Ref::watch` on it is
// rebuilt then, and reads the content database again.
const Provider<StateNotifier<int>>& contentRevisionProvider();
// Grows when the content installer brought Bibles or songbooks: the Bible and songbook controllers watch it, so
// their pages read the installed books again.
const Provider<StateNotifier<int>>& libraryFilesRevisionProvider();
// Rebuilt at each content revision: loads the stored speakers, then refreshes them from the server.
const Provider<SpeakerController>& speakersProvider();
const Provider<ChosenLanguages>& chosenLanguagesProvider();
const Provider<ContentInstaller>& contentInstallerProvider();

} // namespace sorel
