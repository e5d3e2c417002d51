// The media library's audio player: one list at a time in a play queue, the player's events turned into one
// published state, and the audio clock that makes the projected spectrum follow the sound.
//
// The controller owns one library player (made by the first open, dropped with the controller) and its
// subscriptions. Every open and every stop moves an open counter: what an earlier open still awaits (its spectrum
// analysis) publishes nothing once it moved. Positions are published at most every 250 ms but at once for a jump
// of more than a second; the clock goes to projection control on opens, seeks, play and pause, buffering, speed
// changes, at the end of the list, when its prediction drifts by more than 200 ms and at least every 2 s while
// positions arrive. Everything runs on the user-interface thread.
#pragma once

#include "core/app/providers.h"
#include "core/json/json_fwd.h"
#include "core/models/media/media_item.h"
#include "core/models/media/play_queue.h"
#include "core/models/spectrum/audio_clock.h"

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
class SpectrumAnalyzer;

struct LibraryAudioState {
    std::optional<MediaItem> item;
    bool playing = false;
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    double volume = 100; // 0 to 100
    bool muted = false;
    double rate = 1;
    bool analyzing = false;
    QString spectrum; // the spectrum file of `item`, empty when none
    PlayRepeat repeat = PlayRepeat::off;
    bool shuffle = false;
    QList<MediaItem> queue; // in play order
    int index = -1;         // of `item` in `queue`
    QString source;         // "Tous les audios" or the playlist's name
    bool preListen = false; // the inspector output instead of the main one
    std::optional<QString> error;

    // Something after the open file: a later entry, or the list again under `all`.
    bool hasNext() const;
};

class LibraryAudioController : public StateNotifier<LibraryAudioState> {
public:
    // What the controller drives, given so that a test can stand in for the media engine and projection.
    struct Collaborators {
        // A new player; none leaves the controller without one (every open then only reports the error).
        std::function<std::shared_ptr<LibraryPlayer>()> makePlayer;
        // Attaches the player to the main output, or the inspector's (applyAudioOutput).
        std::function<void(const std::shared_ptr<AudioOutputPlayer>&, bool inspector)> route;
        // The audio clock for the outputs (ProjectionController::setAudio); none takes the spectrum away.
        std::function<void(const std::optional<Json>&)> setAudio;
        // The spectrum file of an audio file; throws with the reason when it cannot be made.
        std::function<QCoro::Task<QString>(QString)> analyze;
        // The wall clock, in ms since 1970.
        std::function<std::int64_t()> nowMs;
    };

    explicit LibraryAudioController(Collaborators collaborators, QObject* parent = nullptr);
    ~LibraryAudioController() override;

    // A new queue over `items` (with the current shuffle), `source` shown, the entry at `start` played; nothing
    // for an empty list.
    QCoro::Task<void> playList(QList<MediaItem> items, QString source, int start = 0);
    // The entry at `position` of the shown (play-order) queue; an invalid position does nothing.
    QCoro::Task<void> playQueued(int position);
    QCoro::Task<void> next();
    // Restarts the file past 3 s, or at the first place unless `all`; otherwise the previous entry.
    QCoro::Task<void> previous();
    void toggle();
    void pause();
    void seek(std::chrono::microseconds position);
    // Clamped to 0 and to a known duration.
    void skip(std::chrono::microseconds delta);
    // Clamped to 0..100; unmutes.
    void setVolume(double volume);
    void toggleMute();
    void setShuffle(bool on);
    void setRate(double rate);
    void setRepeat(PlayRepeat repeat);
    void setPreListen(bool on);
    // The file left the library: stopped when open, dropped from the queue.
    void forget(const MediaItem& item);
    // Closes the file and takes the spectrum off the outputs; the queue stays.
    void stop();
    // The engine's own "time-pos" in seconds; none without a player or a value.
    std::optional<double> exactPosition() const;

    const std::shared_ptr<LibraryPlayer>& player() const { return player_; }
    // The clock last handed to projection control, none after a stop.
    const std::optional<AudioClock>& lastClock() const { return lastClock_; }

private:
    QCoro::Task<void> open(MediaItem item);
    bool ensurePlayer();
    void sendClock(std::optional<std::chrono::microseconds> position = std::nullopt);
    void positionReported(std::chrono::microseconds position);
    QCoro::Task<void> completed();
    void applyLevel(PlayerLevel level);
    void publish(const std::function<void(LibraryAudioState&)>& change);

    Collaborators with_;
    std::shared_ptr<LibraryPlayer> player_;
    std::vector<QMetaObject::Connection> subscriptions_;
    std::optional<AudioClock> lastClock_;
    std::optional<PlayQueue<MediaItem>> queue_;
    std::int64_t lastPublishedMs_ = 0;
    int openCounter_ = 0;
};

// The analyser of the profile's media library, working in its ".spectres" folder with the installed decoder.
const Provider<SpectrumAnalyzer>& spectrumAnalyzerProvider();
// Lives as long as the profile's scope: playback goes on while other pages are shown.
const Provider<LibraryAudioController>& libraryAudioProvider();

} // namespace sorel
