/*
 * Builds the audio services of an opened profile and links them through one counter. A finished
 * download raises the counter, and the providers watching it, the total size and the per-audio
 * flags, are rebuilt and look at the cache again, giving their answers as futures. Optional
 * collaborators of the player and of the downloads become null when their provider fails with a
 * SorelError.
 */
#include "core/session/audio_providers.h"

#include "core/controllers/audio/audio_download_controller.h"
#include "core/controllers/audio/player_controller.h"
#include "core/services/api/api_providers.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/audio/audio_engine.h"
#include "core/session/bible_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace sorel {
namespace {

// Read once, not followed: the player lives as long as its scope, whatever its collaborators publish (the
// downloads' progress above all).
template <typename T>
std::shared_ptr<T> readIfThere(Ref& ref, const Provider<T>& provider)
{
    // Only a SorelError turns into null; any other exception still leaves the builder that asked.
    try {
        return ref.read(provider);
    } catch (const SorelError&) {
        return nullptr;
    }
}

} // namespace

const Provider<StateNotifier<int>>& audioCacheRevisionProvider()
{
    static const Provider<StateNotifier<int>> provider(
        QStringLiteral("audioCacheRevision"),
        [](Ref& ref) {
            // The value is not used: watching the cache makes a new counter, back at 0, when the
            // cache is replaced.
            ref.watch(audioCacheProvider());
            return std::make_shared<StateNotifier<int>>(0);
        },
        {audioCacheProvider()});
    return provider;
}

const Provider<AudioDownloadController>& audioDownloadControllerProvider()
{
    static const Provider<AudioDownloadController> provider(
        QStringLiteral("audioDownloadController"),
        [](Ref& ref) {
            const std::shared_ptr<StateNotifier<int>> revision = ref.read(audioCacheRevisionProvider());
            std::weak_ptr<StateNotifier<int>> weak = revision;
            return std::make_shared<AudioDownloadController>(
                ref.watch(audioCacheProvider()), readIfThere(ref, apiClientProvider()), [weak] {
                    // The weak pointer does not keep the counter alive, so a report that comes
                    // after the counter is gone is dropped. Otherwise a step such as 3 to 4
                    // rebuilds the size and the flags.
                    if (const std::shared_ptr<StateNotifier<int>> held = weak.lock())
                        held->setState(held->state() + 1);
                });
        },
        {audioCacheProvider()});
    return provider;
}

const Provider<QFuture<qint64>>& audioCacheSizeProvider()
{
    static const Provider<QFuture<qint64>> provider(
        QStringLiteral("audioCacheSize"),
        [](Ref& ref) {
            ref.watch(audioCacheRevisionProvider());
            return std::make_shared<QFuture<qint64>>(ref.watch(audioCacheProvider())->sizeBytes());
        },
        {audioCacheProvider(), audioCacheRevisionProvider()});
    return provider;
}

const Provider<QFuture<bool>>& audioCachedProvider(const RemoteAudio& audio)
{
    static const ProviderFamily<QFuture<bool>> family(
        QStringLiteral("audioCached"),
        [](Ref& ref, const QString& key) {
            ref.watch(audioCacheRevisionProvider());
            // Only the folder path and the key go into the pool's job, both by value, so the job
            // touches neither the cache object nor the Ref from another thread.
            const std::shared_ptr<AudioCache> cache = ref.watch(audioCacheProvider());
            // The key is the digest: whatever its type, a cached copy carries one of the cache's extensions.
            return std::make_shared<QFuture<bool>>(QtConcurrent::run([folder = cache->folder(), key] {
                if (key.isEmpty())
                    return false;
                const QDir dir(folder);
                // For the key "ab" this tests "ab.mp3", then "ab.ogg", and so on through seven
                // names, stopping at the first regular file; a folder of that name does not count.
                for (const char* extension : {".mp3", ".ogg", ".m4a", ".aac", ".flac", ".wav", ".audio"})
                    if (QFileInfo(dir.filePath(key + QLatin1String(extension))).isFile())
                        return true;
                return false;
            }));
        },
        {audioCacheProvider(), audioCacheRevisionProvider()});
    // An audio without a cache key falls back to the empty key, so all such audios share one
    // provider, which answers false without looking at the disk.
    return family(AudioCache::cacheKey(audio).value_or(QString()));
}

const Provider<PlayerController>& playerControllerProvider()
{
    static const Provider<PlayerController> provider(
        QStringLiteral("playerController"),
        [](Ref& ref) {
            PlayerSources sources;
            // The engine factory is the one required source: a failure of its provider ends the
            // build, while the four below become null on a SorelError.
            sources.engines = ref.read(audioEngineFactoryProvider());
            sources.cache = readIfThere(ref, audioCacheProvider());
            sources.annotations = readIfThere(ref, annotationRepositoryProvider());
            sources.settings = readIfThere(ref, settingsControllerProvider());
            sources.downloads = readIfThere(ref, audioDownloadControllerProvider());
            return std::make_shared<PlayerController>(std::move(sources));
        },
        {audioEngineFactoryProvider(), audioCacheProvider(), annotationRepositoryProvider()});
    return provider;
}

} // namespace sorel
