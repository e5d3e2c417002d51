/*
 * Runs a silent playback clock built from repeated one-shot delayed calls, and picks which kind of
 * engine a caller receives. The clock changes its state at once but queues its signals on the
 * event loop, so listeners hear them in order after the causing call has returned. The maker of
 * engines with sound is one value for the whole process.
 */
#include "core/services/audio/audio_engine.h"

#include "core/app/providers.h"
#include "core/app/translations.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace sorel {

SimulatedAudioEngine::SimulatedAudioEngine(DelayedCallFactory makeTimer, QObject* parent)
    : AudioEngine(parent)
    , timer_(makeTimer ? makeTimer() : makeTimerDelayedCall())
{
}

SimulatedAudioEngine::~SimulatedAudioEngine() = default;

// `disposed_` is tested on delivery, not when queuing, so signals already waiting when the engine
// is disposed are dropped too. With `this` as context, Qt also discards the call if the object is
// destroyed first.
void SimulatedAudioEngine::later(std::function<void(SimulatedAudioEngine&)> emission)
{
    QMetaObject::invokeMethod(
        this,
        [this, emission = std::move(emission)] {
            if (!disposed_)
                emission(*this);
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> SimulatedAudioEngine::load(std::chrono::milliseconds expected, std::optional<QString>)
{
    stop();
    // A negative length counts as 0.
    duration_ = std::max(std::chrono::microseconds(expected), std::chrono::microseconds(0));
    position_ = std::chrono::microseconds(0);
    // The value is copied now, so the signal reports this load's length even if another load
    // happens before delivery.
    const qint64 duration = duration_.count();
    later([duration](SimulatedAudioEngine& self) { emit self.durationReported(duration); });
    later([](SimulatedAudioEngine& self) { emit self.positionReported(0); });
    co_return;
}

QCoro::Task<void> SimulatedAudioEngine::play()
{
    if (running_ || disposed_)
        co_return;
    // A duration of 0 also passes this test; the clock then completes on its first tick.
    if (position_ >= duration_)
        position_ = std::chrono::microseconds(0);
    running_ = true;
    timer_->start(int(tick.count()), [this] { onTick(); });
    later([](SimulatedAudioEngine& self) { emit self.playingChanged(true); });
    co_return;
}

void SimulatedAudioEngine::stop()
{
    if (!running_)
        return;
    running_ = false;
    timer_->cancel();
    later([](SimulatedAudioEngine& self) { emit self.playingChanged(false); });
}

QCoro::Task<void> SimulatedAudioEngine::pause()
{
    stop();
    co_return;
}

void SimulatedAudioEngine::onTick()
{
    if (!running_)
        return;
    // At rate 1.5 a tick of 100000 µs advances 150000 µs. A negative rate gives a step of 0 below,
    // so the clock never runs backwards.
    const auto step = std::chrono::microseconds(std::llround(double(std::chrono::microseconds(tick).count()) * rate_));
    position_ += std::max(step, std::chrono::microseconds(0));
    if (position_ < duration_) {
        const qint64 position = position_.count();
        later([position](SimulatedAudioEngine& self) { emit self.positionReported(position); });
        timer_->start(int(tick.count()), [this] { onTick(); });
        return;
    }
    // An overshoot is cut to the end: from 950000 µs of 1000000, a normal tick reports 1000000,
    // not 1050000. Listeners then hear the position, the stop and the completion, in that order.
    position_ = duration_;
    const qint64 position = position_.count();
    later([position](SimulatedAudioEngine& self) { emit self.positionReported(position); });
    stop();
    later([](SimulatedAudioEngine& self) { emit self.completedChanged(true); });
}

QCoro::Task<void> SimulatedAudioEngine::seek(std::chrono::microseconds position)
{
    // The timer is left alone, so a running clock continues from the new position at its next
    // tick.
    position_ = std::clamp(position, std::chrono::microseconds(0), duration_);
    const qint64 value = position_.count();
    later([value](SimulatedAudioEngine& self) { emit self.positionReported(value); });
    co_return;
}

QCoro::Task<void> SimulatedAudioEngine::setRate(double rate)
{
    rate_ = rate;
    co_return;
}

QCoro::Task<void> SimulatedAudioEngine::dispose()
{
    // The flag is cleared directly instead of through `stop`, whose signal would be dropped
    // anyway.
    running_ = false;
    timer_->cancel();
    disposed_ = true;
    co_return;
}

namespace {
MakeSoundingAudioEngine& installed()
{
    // A static inside the function is built on first use, so installing does not depend on the
    // initialization order of other globals.
    static MakeSoundingAudioEngine make;
    return make;
}
} // namespace

void installSoundingAudioEngines(MakeSoundingAudioEngine make)
{
    installed() = std::move(make);
}

MakeSoundingAudioEngine installedSoundingAudioEngines()
{
    return installed();
}

std::shared_ptr<AudioEngine> AudioEngineFactory::make(bool simulated) const
{
    if (simulated)
        return std::make_shared<SimulatedAudioEngine>();
    // The factory's own maker wins; the installed one is looked up at each call, so it may be
    // installed after the factory was built.
    const MakeSounding make = sounding_ ? sounding_ : installedSoundingAudioEngines();
    if (!make)
        throw ProviderError(QStringLiteral("Lecteur audio fourni par l'application"));
    std::shared_ptr<AudioEngine> engine = make();
    // A maker may return null; turning that into an error means callers always receive an engine.
    if (!engine)
        throw SorelError(sorel::tr(QStringLiteral("Lecteur audio indisponible")));
    return engine;
}

} // namespace sorel
