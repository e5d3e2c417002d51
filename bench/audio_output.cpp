// A level slider dragged over its whole range on a page of the audio settings while 16 players sound: 132
// steps of 0.5 dB, each made current and written to every real libmpv player (audio to the null output). What
// the user feels is the user-interface thread's time per step: the update, the writes handed to the players
// and the handling of their replies, measured one step at a time as the thread's own processor time (its waits
// for the players, and other programs' turns on a busy machine, are not the step's); median, p90 and worst step
// per sweep.
#include "app/services/media/mpv_player.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/services/audio/audio_output.h"

#include <QElapsedTimer>

#include <time.h>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

constexpr int playerCount = 16;
constexpr int steps = 132;

// A real player seen through a counter of the writes it has taken, so a step is known to be over.
class CountedPlayer : public AudioOutputPlayer {
public:
    explicit CountedPlayer(std::shared_ptr<app::MpvPlayer> player)
        : player_(std::move(player))
    {
    }
    QList<AudioDevice> audioDevices() const override { return player_->audioDevices(); }
    QMetaObject::Connection onAudioDevicesChanged(QObject* context, std::function<void()> listener) override
    {
        return player_->onAudioDevicesChanged(context, std::move(listener));
    }
    void setAudioProperty(const QString& name, const QString& value, Written written) override
    {
        ++asked;
        player_->setAudioProperty(name, value, [this, written](const std::optional<QString>& error) {
            ++taken;
            if (written)
                written(error);
        });
    }
    int asked = 0;
    int taken = 0;

private:
    std::shared_ptr<app::MpvPlayer> player_;
};

// Processor time of the calling thread.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_levelSweepOn16Players(benchmark::State& state)
{
    QTemporaryDir data;
    AudioOutput output([&] { return data.path(); });
    std::vector<std::shared_ptr<CountedPlayer>> players;
    for (int n = 0; n < playerCount; ++n) {
        std::shared_ptr<app::MpvPlayer> player = app::makeMpvPlayer();
        if (!player) {
            state.SkipWithError("no libmpv player");
            return;
        }
        player->setAudioProperty(QStringLiteral("ao"), QStringLiteral("null"));
        players.push_back(std::make_shared<CountedPlayer>(std::move(player)));
        output.attach(players.back(), false);
    }
    const auto settled = [&] {
        return std::all_of(players.begin(), players.end(), [](const auto& p) { return p->taken == p->asked; });
    };
    // Named, so that the coroutines read their captures from a closure that outlives them.
    const auto loaded = [&]() -> QCoro::Task<bool> {
        QFuture<void> loading = output.ensureLoaded();
        co_await loading;
        co_return true;
    };
    const auto levelStep = [&](double level) -> QCoro::Task<bool> {
        QCoro::Task<void> updating = output.update(output.settings().copyWith({.mainDb = level}));
        co_await std::move(updating);
        co_return true;
    };
    benchAwait(loaded());
    // Players that have started: their first reports (the device list among them) are in, as while a slider is
    // dragged during a service.
    QElapsedTimer starting;
    starting.start();
    while (starting.elapsed() < 5000 && !(settled() && std::all_of(players.begin(), players.end(), [](const auto& p) {
        return !p->audioDevices().isEmpty();
    })))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    std::vector<double> stepMs;
    double db = 6;
    for (auto _ : state) {
        stepMs.clear();
        for (int step = 0; step < steps; ++step) {
            db = db > -60 ? db - 0.5 : 6;
            const double before = threadMs();
            benchAwait(levelStep(db));
            // The replies, each handled when it arrives.
            while (!settled())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            stepMs.push_back(threadMs() - before);
        }
    }
    std::vector<double> sorted = stepMs;
    std::sort(sorted.begin(), sorted.end());
    state.counters["step_median_ms"] = sorted[sorted.size() / 2];
    state.counters["step_p90_ms"] = benchP90(sorted);
    state.counters["step_worst_ms"] = sorted.back();
}
BENCHMARK(BM_levelSweepOn16Players)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("p90", sorel::benchP90)->DisplayAggregatesOnly(false);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
