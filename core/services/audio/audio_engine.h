// The engines the message player drives: a load step, the transport operations, and four event streams that are
// this object's signals. Every event reaches its listeners on the user-interface thread, after the call that
// caused it has returned, and none follows `dispose`. Listeners connect before `load`: an event nobody hears
// is lost.
//
// `SimulatedAudioEngine` makes no sound: it is a clock that advances in 100 ms steps, scaled by the rate, from 0
// to the duration it was loaded with, so that a message without audio is still read at the recording's pace.
// The engine with sound plays through the media engine; the application installs its maker once at start
// (installSoundingAudioEngines), since the core does not link the media engine.
#pragma once

#include "core/error.h"
#include "core/services/support/delayed_call.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace sorel {

// A load without a source, on an engine that needs one.
class AudioSourceError : public ErrorOf<AudioSourceError> {
    using ErrorOf::ErrorOf;
};

class AudioEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isSimulated() const = 0;
    // Prepares `source` (a file path, an "http://" or "https://" address, or none) without starting it;
    // `expected` is the length the message's record gives.
    virtual QCoro::Task<void> load(std::chrono::milliseconds expected, std::optional<QString> source) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seek(std::chrono::microseconds position) = 0;
    // 1.0 is the normal speed.
    virtual QCoro::Task<void> setRate(double rate) = 0;
    // Releases everything; no event follows.
    virtual QCoro::Task<void> dispose() = 0;

signals:
    void positionReported(qint64 microseconds);
    void durationReported(qint64 microseconds);
    void playingChanged(bool playing);
    void completedChanged(bool completed);
};

class SimulatedAudioEngine : public AudioEngine {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tick{100};

    // Each tick is one delayed call from `makeTimer`, so tests run the clock on virtual time.
    explicit SimulatedAudioEngine(DelayedCallFactory makeTimer = makeTimerDelayedCall, QObject* parent = nullptr);
    ~SimulatedAudioEngine() override;

    bool isSimulated() const override { return true; }
    // Pauses, then starts again at 0 with `expected` as its duration; the source is not read.
    QCoro::Task<void> load(std::chrono::milliseconds expected, std::optional<QString> source) override;
    // From 0 again once the end was reached; nothing while running.
    QCoro::Task<void> play() override;
    // Nothing while paused.
    QCoro::Task<void> pause() override;
    // Clamped to 0 .. duration; the running state stays; reaching the duration this way completes nothing.
    QCoro::Task<void> seek(std::chrono::microseconds position) override;
    // From the next tick.
    QCoro::Task<void> setRate(double rate) override;
    QCoro::Task<void> dispose() override;

    bool isRunning() const { return running_; }

private:
    // Emits after the current step, unless the engine was disposed meanwhile.
    void later(std::function<void(SimulatedAudioEngine&)> emission);
    void stop();
    void onTick();

    std::unique_ptr<DelayedCall> timer_;
    bool running_ = false;
    bool disposed_ = false;
    std::chrono::microseconds position_{0};
    std::chrono::microseconds duration_{0};
    double rate_ = 1.0;
};

using MakeSoundingAudioEngine = std::function<std::shared_ptr<AudioEngine>()>;

// The maker of engines with sound for every factory made afterwards without one of its own (the application's,
// once at start).
void installSoundingAudioEngines(MakeSoundingAudioEngine make);
MakeSoundingAudioEngine installedSoundingAudioEngines();

// Makes a new engine for each load that asks; `simulated` asks for the soundless clock.
class AudioEngineFactory {
public:
    using MakeSounding = MakeSoundingAudioEngine;

    // Without `sounding`, an engine with sound comes from the maker installed when it is asked for; without
    // either, asking for one fails with a ProviderError.
    explicit AudioEngineFactory(MakeSounding sounding = {})
        : sounding_(std::move(sounding))
    {
    }
    std::shared_ptr<AudioEngine> make(bool simulated) const;

private:
    MakeSounding sounding_;
};

} // namespace sorel
