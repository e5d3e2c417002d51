// Plays the audio of one message at a time and publishes what the reader, the presentation view and the player
// bar follow: the message, position, duration, playing, whether the soundless clock runs (no audio found) or the
// audio streams from the server, the sentence being spoken and the error of a failed load.
//
// It chooses the source (the package's audio, else the cached copy of the server audio, else the server
// address), falls back to the soundless clock when a source cannot be played, remembers the listening position
// per message in the user database (at most every 5 s while playing, at each pause, before another message and
// on close, never during a load) and downloads a streamed message into the audio cache once it plays.
//
// Opening another message while a load runs: the later open wins; the earlier load stops at its next step
// without touching any engine, and events of an engine already released never reach the state.
#pragma once

#include "core/app/state_notifier.h"
#include "core/services/reader/message.h"

#include <QFuture>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AnnotationRepository;
class AudioCache;
class AudioDownloadController;
class AudioEngine;
class AudioEngineFactory;
class SettingsController;

struct PlayerState {
    std::shared_ptr<const Message> message;
    std::chrono::microseconds position{0};
    // The engine's, else the message's stored duration.
    std::chrono::microseconds duration{0};
    bool playing = false;
    bool simulated = false;
    bool streaming = false;
    std::optional<std::int64_t> currentSentenceId;
    std::optional<QString> error;

    PlayerState withPosition(std::chrono::microseconds value) const;
    PlayerState withDuration(std::chrono::microseconds value) const;
    PlayerState withPlaying(bool value) const;
    PlayerState withSentence(std::optional<std::int64_t> id) const;
    PlayerState withError(std::optional<QString> text) const;
    bool operator==(const PlayerState&) const = default;
};

struct PlayerSources {
    std::shared_ptr<AudioEngineFactory> engines;
    std::shared_ptr<AudioCache> cache;                   // none: server audio always streams
    std::shared_ptr<AnnotationRepository> annotations;   // none: positions are neither read nor kept
    std::shared_ptr<SettingsController> settings;        // none: rate 1.0, sync offset -250 ms
    std::shared_ptr<AudioDownloadController> downloads;  // none: nothing is cached in the background
    std::function<std::chrono::steady_clock::time_point()> now; // the clock of the position saves
};

class PlayerController : public StateNotifier<PlayerState> {
    Q_OBJECT
public:
    static constexpr std::chrono::microseconds saveInterval{5'000'000};
    // A position this close to the duration is the end: play starts the message again.
    static constexpr std::chrono::microseconds endMargin{100'000};

    explicit PlayerController(PlayerSources sources, QObject* parent = nullptr);
    // Releases the engine, without saving.
    ~PlayerController() override;

    // Loads `message`; the message of the latest open again only waits for its load, then plays when `autoplay`.
    QCoro::Task<void> open(std::shared_ptr<const Message> message, bool autoplay = false);
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> togglePlay();
    // Clamped to 0 .. duration (not capped while the duration is 0).
    QCoro::Task<void> seek(std::chrono::microseconds target);
    QCoro::Task<void> skip(std::chrono::microseconds offset);
    // To the start of the sentence `step` places after the current one, within the first and last.
    QCoro::Task<void> stepSentence(int step);
    QCoro::Task<void> playFromSentence(std::shared_ptr<const Message> message, std::int64_t sentenceId);
    // Kept in the profile settings, then applied to the playing audio.
    QCoro::Task<void> setRate(double rate);
    // Pause, position save, engine released, empty state.
    QCoro::Task<void> close();

    // Where the audio of `message` comes from: none for the soundless clock.
    static std::optional<QString> chooseSource(const MessageSummary& message, const AudioCache* cache);
    // Completes when the most recent load has ended (at once when none ran).
    QFuture<void> pendingLoad() const { return pending_; }
    const AudioEngine* engine() const { return engine_.get(); }

private:
    QCoro::Task<void> load(std::shared_ptr<const Message> message, bool autoplay, std::uint64_t run);
    // Steps of a start with `source`; false when a later open overtook it.
    QCoro::Task<bool> start(std::shared_ptr<const Message> message, std::optional<QString> source,
                            std::uint64_t run);
    // Cancels the subscriptions and disposes the engine; it is forgotten at once.
    QCoro::Task<void> release();
    void subscribe(AudioEngine* engine);
    void onPosition(const AudioEngine* engine, qint64 microseconds);
    void onPlaying(const AudioEngine* engine, bool playing);
    QFuture<void> savePosition();
    void cacheInBackground();
    double rate() const;
    int syncOffsetMs() const;
    std::chrono::steady_clock::time_point now() const;

    PlayerSources sources_;
    std::shared_ptr<AudioEngine> engine_;
    std::vector<QMetaObject::Connection> subscriptions_;
    std::optional<std::chrono::steady_clock::time_point> lastSave_;
    QSet<QString> cacheAttempts_;
    QFuture<void> pending_;
    std::uint64_t run_ = 0;
    // The message of the latest open, loaded or still loading.
    QString requested_;
    // Off from the subscription to the resume seek of a load: its events must not overwrite the stored position.
    bool savesAllowed_ = true;
    bool completed_ = false; // the engine played to the end and stays there
};

} // namespace sorel
