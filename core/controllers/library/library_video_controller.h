// The media library's video player: the list of the library's videos in a play queue, one player whose picture
// a video surface of the media page draws, and its sound on the main output only while the open video is the
// projected background (the inspector's otherwise).
//
// One controller per profile scope. Views that show it hold it (`hold`, `release`); when no view holds it and it
// is not playing, it lets its player go and starts again from the initial state, so a paused video left behind
// costs nothing. A playing video goes on while the pages change. The library audio player and this one exclude
// each other: opening or playing a video pauses the audio, and audio that starts playing pauses the video.
// Everything runs on the user-interface thread.
#pragma once

#include "core/app/providers.h"
#include "core/models/media/media_item.h"
#include "core/models/media/play_queue.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AudioOutputPlayer;
class LibraryPlayer;
struct PlayerLevel;

struct LibraryVideoState {
    std::optional<MediaItem> item;
    bool playing = false;
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    double volume = 100;
    bool muted = false;
    double rate = 1;
    PlayRepeat repeat = PlayRepeat::off;
    QList<MediaItem> queue;
    int index = -1;
    std::optional<QString> error;
};

// The name of the library video whose playback last started; none after a close, a stop or a disposal.
class LibraryVideoPlaying : public StateNotifier<std::optional<QString>> {
public:
    using StateNotifier::StateNotifier;
    void set(std::optional<QString> name) { setState(std::move(name)); }
    void clear() { setState(std::nullopt); }
};

class LibraryVideoController : public StateNotifier<LibraryVideoState> {
public:
    struct Collaborators {
        std::function<std::shared_ptr<LibraryPlayer>()> makePlayer;
        std::function<void(const std::shared_ptr<AudioOutputPlayer>&, bool inspector)> route;
        // The projection's background video: `bgVideo` while the background is a video, none otherwise.
        std::function<std::optional<QString>()> backgroundVideo;
        // Pauses the library audio player.
        std::function<void()> pauseAudio;
        std::function<std::int64_t()> nowMs;
    };

    LibraryVideoController(Collaborators collaborators, std::shared_ptr<LibraryVideoPlaying> playing,
                           QObject* parent = nullptr);
    ~LibraryVideoController() override;

    // A view shows the player (or its name); the last release of a player not playing disposes it.
    void hold();
    void release();
    int holders() const { return holders_; }

    // Call when the projection's background video or the library audio's playing flag changed.
    void backgroundChanged();
    void audioPlayingChanged(bool playing);

    // A queue over `videos` from `start` (clamped), its current video opened; nothing for an empty list.
    void openList(QList<MediaItem> videos, int start = 0);
    // The library's new list: the open video keeps its place by path, or is closed when it left the list.
    void updateList(QList<MediaItem> videos);
    void close();
    // Pauses and returns to the start; the video stays open.
    void stop();
    void toggle();
    void seek(std::chrono::microseconds position);
    void skip(std::chrono::microseconds delta);
    void next();
    void previous();
    void setVolume(double volume);
    void toggleMute();
    void setRate(double rate);
    void setRepeat(PlayRepeat repeat);

    // The player the media page's video surface draws; none before the first open and after a disposal.
    const std::shared_ptr<LibraryPlayer>& player() const { return player_; }

private:
    void open(const MediaItem& item);
    bool ensurePlayer();
    void routeSound();
    void dispose();
    void disposeWhenIdle();
    void applyLevel(PlayerLevel level);
    void publish(const std::function<void(LibraryVideoState&)>& change);

    Collaborators with_;
    std::shared_ptr<LibraryVideoPlaying> playingName_;
    std::shared_ptr<LibraryPlayer> player_;
    std::vector<QMetaObject::Connection> subscriptions_;
    std::optional<PlayQueue<MediaItem>> queue_;
    std::int64_t lastPublishedMs_ = 0;
    int holders_ = 0;
};

// For the whole profile scope; read by the shell's video mini bar.
const Provider<LibraryVideoPlaying>& libraryVideoPlayingProvider();
const Provider<LibraryVideoController>& libraryVideoProvider();

} // namespace sorel
