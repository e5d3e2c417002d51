// The providers of the message library's shared state in the opened profile: the content revision that
// everything reading messages watches, the speakers, the chosen content languages, the content installer, and
// the library page's navigation, reading language and list.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"

namespace sorel {

class ChosenLanguages;
class ContentInstaller;
class LibraryController;
class LibraryNavController;
class PdfExportService;
class ReaderController;
class ReaderRetention;
class ReadingLanguageController;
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
// The library page's choice, restored from and remembered in the profile's "interface" state.
const Provider<LibraryNavController>& libraryNavProvider();
// The language a message was last asked for in; none at every start of a profile.
const Provider<ReadingLanguageController>& readingLanguageProvider();
// The library list over the navigation, the categories, the speakers and the content language; rebuilt at each
// content revision.
const Provider<LibraryController>& libraryControllerProvider();

// The PDF export of messages into the user's documents folder.
const Provider<PdfExportService>& pdfExportServiceProvider();
// One reader controller per message id, rebuilt at each content revision (the message is read anew); it starts
// loading when first read.
const ProviderFamily<ReaderController>& readerControllerProvider();
// Which reader controllers the screens hold, and the few kept without a hold.
const Provider<ReaderRetention>& readerRetentionProvider();

} // namespace sorel
