// What a user feels of the audio cache: the frames of the window while a downloaded recording of 150 MB is
// checked (its digest runs on a one-shot worker, the UI thread keeps its 60 Hz ticks), and the settings' cache
// size over a cache of 2,000 recordings.
#include "bench/bench_support.h"
#include "core/app/off_main_thread.h"
#include "core/services/api/api_client.h"
#include "core/services/audio/audio_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <benchmark/benchmark.h>

namespace {

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values, 3 for {1, 2, 3, 4}, and 0 for an empty list.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void FramesWhileA150MbDownloadIsHashed(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("recording.mp3.part"));
    {
        // The inner scope closes the file, which flushes its last bytes before anything reads it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, 'a');
        for (int i = 0; i < 150; ++i) {
            // Changes the first byte of each 1 MiB chunk, so that the 150 chunks all differ.
            chunk[0] = char(i);
            file.write(chunk);
        }
    }
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer since;
        since.start();
        QTimer ticks;
        // Qt's default coarse timers may shift a tick by about 5 %, which would be mistaken for a
        // late frame.
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            // Records the time since the previous tick, about 16 ms when the thread is free and
            // longer when something held it up. The intervals of all iterations gather in one
            // list.
            frames.push_back(double(since.nsecsElapsed()) / 1e6);
            since.restart();
        });
        ticks.start(16);
        // The path is a parameter, not a capture: a coroutine keeps its parameters in its own
        // frame across a suspension, while captures stay in the lambda object. The worker's lambda
        // then takes its own copy.
        const QString digest = sorel::benchAwait(
            [](QString path) -> QCoro::Task<QString> {
                QFuture<QString> hashing = sorel::onOneShotThread([path] { return sorel::fileSha256(path); });
                co_return co_await hashing;
            }(path),
            nullptr, true);
        benchmark::DoNotOptimize(digest);
    }
    state.counters["frame_ms_median"] = median(frames);
    // A digest finished before the first tick leaves no frames, and the maximum of an empty range
    // cannot be dereferenced.
    state.counters["frame_ms_p90"] = frames.empty() ? 0 : sorel::benchP90(frames);
    state.counters["frame_ms_worst"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
}
BENCHMARK(FramesWhileA150MbDownloadIsHashed)->Unit(benchmark::kMillisecond)->Iterations(3);

void CacheSizeOver2000Recordings(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("audio_cache"));
    QDir().mkpath(folder);
    for (int i = 0; i < 2000; ++i) {
        // Names are the index in hexadecimal, padded with zeros to 64 characters, so 255 ends in
        // ff and no two files collide.
        QFile file(QDir(folder).filePath(QStringLiteral("%1.mp3").arg(i, 64, 16, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        // Sizes run from 512 to 2,511 bytes, 3,023,000 bytes in total.
        file.write(QByteArray(512 + i, 'x'));
    }
    const sorel::AudioCache cache(folder);
    std::vector<double> times;
    for (auto _ : state) {
        // The clock covers the whole round trip: starting the measurement, the work itself and the
        // return of its result to this thread.
        QElapsedTimer clock;
        clock.start();
        const qint64 size = sorel::benchAwait(
            [](const sorel::AudioCache* cache) -> QCoro::Task<qint64> {
                QFuture<qint64> measuring = cache->sizeBytes();
                co_return co_await measuring;
            }(&cache),
            nullptr, true);
        benchmark::DoNotOptimize(size);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["ms_median"] = median(times);
    state.counters["ms_p90"] = sorel::benchP90(times);
    state.counters["ms_worst"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK(CacheSizeOver2000Recordings)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
