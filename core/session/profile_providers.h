// The providers of the profile's stores and of the few values the session binds for the whole application.
// Those whose value exists only once a profile is open fail with "fourni par main()" elsewhere; the optional
// ones are absent (null) outside a profile.
#pragma once

#include "core/app/providers.h"

#include <QString>

#include <functional>
#include <memory>

namespace sorel {

class AgendaStore;
class AudioCache;
class AudioEngineFactory;
class BibleRepository;
class CatalogueStore;
class CloudSyncExtension;
class MediaLibrary;
class ScoreStore;
class SongbookStore;

const Provider<BibleRepository>& bibleRepositoryProvider();
const Provider<SongbookStore>& songbookStoreProvider();
const Provider<AudioCache>& audioCacheProvider();
// By default only simulated engines: an engine with sound fails with "Lecteur audio fourni par l'application".
const Provider<AudioEngineFactory>& audioEngineFactoryProvider();
const Provider<MediaLibrary>& mediaLibraryProvider();
// Absent by default.
const Provider<AgendaStore>& agendaStoreProvider();
const Provider<ScoreStore>& scoreStoreProvider();
const Provider<CatalogueStore>& catalogueStoreProvider();
// The folder of the automatic backups; absent (no backups) by default.
const Provider<QString>& backupRootProvider();
// The host's part of cloud sync; absent by default, and in a profile what the installed maker builds.
const Provider<CloudSyncExtension>& cloudSyncExtensionProvider();
// The application installs the maker of its extension once, before profiles open (none: no extension).
using CloudSyncExtensionMaker = std::function<std::shared_ptr<CloudSyncExtension>(Ref&)>;
void installCloudSyncExtension(CloudSyncExtensionMaker make);
std::shared_ptr<CloudSyncExtension> makeCloudSyncExtension(Ref& ref);
// This copy's install id; absent when it was not installed by the installer.
const Provider<QString>& installIdProvider();
// The program's version; the empty text by default.
const Provider<QString>& appVersionProvider();

} // namespace sorel
