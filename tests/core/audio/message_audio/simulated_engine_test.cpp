/*
 * Tests the engine that has no sound and only counts time, by running it on a virtual clock. A
 * small script language turns text into engine calls and ticks of 100 ms, and the events heard
 * come back as a list of strings to compare. Events are queued and arrive through the event loop,
 * so the harness processes events after each step before it looks at the list. The last test
 * covers the factory that chooses between this engine and one with sound.
 */
#include "core/services/audio/audio_engine.h"
#include "core/services/support/virtual_delayed_call.h"

#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

using namespace sorel;
using namespace std::chrono_literals;

namespace {

// Drives the soundless clock on virtual time and writes down every event in the order listeners heard it.
class Clock {
public:
    // The engine owns the delayed call, while the harness keeps a plain pointer to it so that
    // ticks can poll it by hand. Should the engine ask for another call, the pointer follows the
    // newest one.
    Clock()
        : engine_([this] {
            auto call = std::make_unique<VirtualDelayedCall>(time_);
            timer_ = call.get();
            return call;
        })
    {
        QObject::connect(&engine_, &AudioEngine::positionReported, [this](qint64 us) { heard_ << QStringLiteral("position %1").arg(us / 1000); });
        QObject::connect(&engine_, &AudioEngine::durationReported, [this](qint64 us) { heard_ << QStringLiteral("duration %1").arg(us / 1000); });
        QObject::connect(&engine_, &AudioEngine::playingChanged, [this](bool on) { heard_ << (on ? QStringLiteral("playing") : QStringLiteral("paused")); });
        QObject::connect(&engine_, &AudioEngine::completedChanged, [this](bool on) { heard_ << (on ? QStringLiteral("completed") : QStringLiteral("left end")); });
    }

    // Steps separated by ";": "load <ms>", "play", "pause", "seek <ms>", "rate <r>", "tick <n>", "dispose".
    QStringList run(const QString& script)
    {
        // Text after the verb is optional: a step without it gives an empty argument, so "play"
        // and "pause" need none. An unknown verb fails the test instead of being passed over.
        for (const QString& raw : script.split(u';', Qt::SkipEmptyParts)) {
            const QStringList words = raw.trimmed().split(u' ');
            const QString& verb = words[0];
            const QString argument = words.value(1);
            if (verb == u"load")
                test::await(engine_.load(std::chrono::milliseconds(argument.toLongLong()), QStringLiteral("ignored.mp3")));
            else if (verb == u"play")
                test::await(engine_.play());
            else if (verb == u"pause")
                test::await(engine_.pause());
            else if (verb == u"seek")
                test::await(engine_.seek(std::chrono::milliseconds(argument.toLongLong())));
            else if (verb == u"rate")
                test::await(engine_.setRate(argument.toDouble()));
            else if (verb == u"dispose")
                test::await(engine_.dispose());
            else if (verb == u"tick")
                for (int i = 0; i < argument.toInt(); ++i) {
                    // Time moves before the poll, so the call finds itself due; events are
                    // processed inside the loop so that one tick's events are heard before the
                    // next tick.
                    time_.now += 100;
                    timer_->poll();
                    QCoreApplication::processEvents();
                }
            else
                ADD_FAILURE() << "unknown step " << verb.toStdString();
            // Events come after the call that caused them, never inside it.
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        // Hands over the list and empties it, so the next run starts clean. With an empty script
        // no step runs, and only what is still queued or already heard comes back.
        return std::exchange(heard_, {});
    }

    SimulatedAudioEngine& engine() { return engine_; }

private:
    VirtualClock time_;
    // Must stay declared above engine_: were the engine to ask for its delayed call while being
    // built, a later initialiser here would set the pointer back to null.
    VirtualDelayedCall* timer_ = nullptr;
    SimulatedAudioEngine engine_;
    QStringList heard_;
};

// Only the events of the steps are compared; those of the setup are dropped.
struct ClockCase {
    const char* name;
    const char* setup;
    const char* steps;
    QStringList heard;
};

} // namespace

TEST(SimulatedAudioEngineTest, FollowsItsClockStepByStep)
{
    // A tick advances the position by 100 ms times the rate. At rate 2 it goes 200, 400 and so on
    // to 1000 at the fifth tick, and the sixth adds nothing because the engine has paused itself.
    // A rate changed after one tick at 100 moves the next to 300. Reaching the end by ticks
    // completes, while reaching it by a seek does not.
    const ClockCase cases[] = {
        {"a zero duration completes at the first tick", "load 0", "play; tick 3",
         {"playing", "position 0", "paused", "completed"}},
        {"rate 2.0 on one second: five ticks", "load 1000; rate 2", "play; tick 6",
         {"playing", "position 200", "position 400", "position 600", "position 800", "position 1000", "paused",
          "completed"}},
        {"rate 1.5 advances 150 ms a tick", "load 10000; rate 1.5", "play; tick 2", {"playing", "position 150", "position 300"}},
        {"pause while paused emits nothing", "load 1000", "pause; pause", {}},
        {"play while running emits nothing", "load 1000; play", "play; play", {}},
        {"a pause stops the ticks", "load 1000; play", "pause; tick 3", {"paused"}},
        {"seek before the start goes to 0", "load 1000", "seek -5000", {"position 0"}},
        {"seek past the end goes to the end and completes nothing", "load 1000", "seek 5000; tick 2", {"position 1000"}},
        {"seek keeps the clock running", "load 10000; play", "seek 4000; tick 1", {"position 4000", "position 4100"}},
        {"play after completion starts again from 0", "load 200; play; tick 2", "play; tick 1", {"playing", "position 100"}},
        {"a load pauses and starts again at 0", "load 1000; play; tick 2", "load 3000",
         {"paused", "duration 3000", "position 0"}},
        {"nothing follows dispose", "load 1000; play", "tick 1; dispose; tick 3; play; seek 10", {"position 100"}},
        {"a rate takes effect from the next tick", "load 10000; play; tick 1", "rate 2; tick 1", {"position 300"}},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock for each case, so no position, rate or queued event carries over.
        Clock clock;
        clock.run(QString::fromLatin1(c.setup));
        EXPECT_EQ(clock.run(QString::fromLatin1(c.steps)), c.heard);
    }
}

TEST(SimulatedAudioEngineTest, LoadAnnouncesDurationThenPositionAfterTheCall)
{
    Clock clock;
    QStringList during;
    QObject::connect(&clock.engine(), &AudioEngine::durationReported, [&] { during << QStringLiteral("heard"); });
    // The load begins with this call, but the task is not awaited yet, so the check below sees the
    // moment before the event loop has run.
    QCoro::Task<void> loading = clock.engine().load(2500ms, std::nullopt);
    EXPECT_TRUE(during.isEmpty()) << "no event inside the call that caused it";
    test::await(std::move(loading));
    // The empty script only collects what the harness has heard, with the duration ahead of the
    // position.
    EXPECT_EQ(clock.run(QString()), (QStringList{"duration 2500", "position 0"}));
}

TEST(SimulatedAudioEngineTest, TheFactoryGivesAFreshEngineEachTime)
{
    const AudioEngineFactory factory;
    // Both engines stay alive during the comparison, so a reused address cannot make them look
    // equal.
    const std::shared_ptr<AudioEngine> first = factory.make(true);
    const std::shared_ptr<AudioEngine> second = factory.make(true);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isSimulated());
    int made = 0;
    const AudioEngineFactory sounding([&]() -> std::shared_ptr<AudioEngine> {
        ++made;
        return std::make_shared<SimulatedAudioEngine>();
    });
    sounding.make(false);
    sounding.make(true);
    // The argument tells whether a soundless engine is wanted: make(false) calls the maker,
    // make(true) passes it by. What the maker returns does not matter here, only how often it
    // runs.
    EXPECT_EQ(made, 1) << "only an engine with sound comes from the application's maker";
}
