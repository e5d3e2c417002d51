/*
 * Hands out the providers of a profile's stores and session values, each a static built on the
 * first call to its function. Outside a profile a bound provider has no value to give, an absent
 * one gives a null pointer, and the audio engines and the version have a real default.
 * ProfileSession::overrides() replaces them all in the profile's scope; for cloud sync, its
 * override calls the maker installed here.
 */
#include "core/session/profile_providers.h"

#include "core/services/agendas/agenda_store.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/audio/audio_engine.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/catalogue/catalogue_store.h"
#include "core/services/media/media_library.h"
#include "core/services/scores/score_store.h"
#include "core/session/cloud_sync_extension.h"
#include "core/services/songbooks/songbook_store.h"

namespace sorel {

namespace {
// The factory succeeds with an empty pointer, so reading such a provider raises nothing and the
// reader must test for null.
template <typename T>
Provider<T> absent(const char* name)
{
    return Provider<T>(QString::fromLatin1(name), [](Ref&) { return std::shared_ptr<T>(); });
}
} // namespace

const Provider<BibleRepository>& bibleRepositoryProvider()
{
    static const auto provider = Provider<BibleRepository>::bound(QStringLiteral("bibleRepository"));
    return provider;
}

const Provider<SongbookStore>& songbookStoreProvider()
{
    static const auto provider = Provider<SongbookStore>::bound(QStringLiteral("songbookStore"));
    return provider;
}

const Provider<AudioCache>& audioCacheProvider()
{
    static const auto provider = Provider<AudioCache>::bound(QStringLiteral("audioCache"));
    return provider;
}

const Provider<AudioEngineFactory>& audioEngineFactoryProvider()
{
    static const Provider<AudioEngineFactory> provider(QStringLiteral("audioEngineFactory"),
                                                       [](Ref&) { return std::make_shared<AudioEngineFactory>(); });
    return provider;
}

const Provider<MediaLibrary>& mediaLibraryProvider()
{
    static const auto provider = Provider<MediaLibrary>::bound(QStringLiteral("mediaLibrary"));
    return provider;
}

const Provider<AgendaStore>& agendaStoreProvider()
{
    static const auto provider = absent<AgendaStore>("agendaStore");
    return provider;
}

const Provider<ScoreStore>& scoreStoreProvider()
{
    static const auto provider = absent<ScoreStore>("scoreStore");
    return provider;
}

const Provider<CatalogueStore>& catalogueStoreProvider()
{
    static const auto provider = absent<CatalogueStore>("catalogueStore");
    return provider;
}

const Provider<QString>& backupRootProvider()
{
    static const auto provider = absent<QString>("backupRoot");
    return provider;
}

const Provider<CloudSyncExtension>& cloudSyncExtensionProvider()
{
    static const auto provider = absent<CloudSyncExtension>("cloudSyncExtension");
    return provider;
}

namespace {
CloudSyncExtensionMaker& extensionMaker()
{
    static CloudSyncExtensionMaker maker;
    return maker;
}
} // namespace

// The last maker installed wins; installing an empty function turns the extension off for the
// calls that follow.
void installCloudSyncExtension(CloudSyncExtensionMaker make)
{
    extensionMaker() = std::move(make);
}

std::shared_ptr<CloudSyncExtension> makeCloudSyncExtension(Ref& ref)
{
    // Without the test, an empty std::function would throw std::bad_function_call; null here means
    // no extension.
    return extensionMaker() ? extensionMaker()(ref) : nullptr;
}

const Provider<QString>& installIdProvider()
{
    static const auto provider = absent<QString>("installId");
    return provider;
}

const Provider<QString>& appVersionProvider()
{
    // The default is a real empty text, not a null pointer, so unlike installId it can be
    // dereferenced without a test.
    static const Provider<QString> provider(QStringLiteral("appVersion"),
                                            [](Ref&) { return std::make_shared<QString>(); });
    return provider;
}

} // namespace sorel
