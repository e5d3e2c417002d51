// The providers of the message player and of the audio cache in the opened profile: the player, the downloads
// into the cache, and the cache's size and per-audio flags, measured again whenever the cache's revision moves
// (after each download and after the cache is emptied).
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"

#include <QFuture>

namespace sorel {

class AudioDownloadController;
class PlayerController;
struct RemoteAudio;

// One per profile scope; its engine goes with the scope.
const Provider<PlayerController>& playerControllerProvider();
const Provider<AudioDownloadController>& audioDownloadControllerProvider();
// Moves after every download that ended and after the cache was emptied.
const Provider<StateNotifier<int>>& audioCacheRevisionProvider();
// The cache's total size in bytes, measured on QtConcurrent's pool.
const Provider<QFuture<qint64>>& audioCacheSizeProvider();
// Whether that audio's file is in the cache; two audios with one digest share a provider.
const Provider<QFuture<bool>>& audioCachedProvider(const RemoteAudio& audio);

} // namespace sorel
