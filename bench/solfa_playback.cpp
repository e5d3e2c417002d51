// Score playback on a generated 250-measure hymn in four voices (D.S. al Fine, dynamics, fermatas, trills on a
// tenth of the notes): building its timeline on the user-interface thread, rendering it (with the peak memory
// the rendering takes above what the process held before), and a whole play call up to playing on a real libmpv
// player (audio to the null output). Each reports its median and worst sample.
#include "app/services/media/mpv_media_player.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_synth.h"
#include "core/models/solfa/solfa_timeline.h"
#include "core/services/solfa/solfa_player.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace sorel;

// The constant seed makes the hymn the same on every run. Each cell takes two draws, one for its
// content and one for its trill, so an extra draw anywhere changes all that follows.
SolfaDoc generatedHymn()
{
    SolfaDoc doc(QStringLiteral("4/4"), {QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("B")});
    doc.tempo = 92;
    doc.key = QStringLiteral("G");
    doc.voiceOctaves = {0, 0, -1, -1};
    static const QStringList notes = {QStringLiteral("d"), QStringLiteral("r"), QStringLiteral("m"), QStringLiteral("f"),
        QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("t"), QStringLiteral("d'")};
    static const QStringList dynamics = {QStringLiteral("p"), QStringLiteral("mf"), QStringLiteral("cresc"),
        QStringLiteral("f"), QStringLiteral("dim")};
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int m = 0; m < 250; ++m) {
        // Measure 0 opens the first system, so back() below has one to append to. The 250 measures
        // make 62 systems of four and a last one of two.
        if (m % 4 == 0)
            doc.systems.emplace_back();
        SolfaMeasure measure = SolfaMeasure::empty(4, 4);
        for (int v = 0; v < 4; ++v) {
            for (int b = 0; b < 4; ++b) {
                const unsigned r = next();
                QString cell = notes[int(r % 8)];
                // The test for 7 comes first, so 35, divisible by both 7 and 5, gives "-". A draw
                // of 40 fails it and passes the second: 40 % 8 = 0 and 40 / 8 = 5 give "d.l".
                if (r % 7 == 0)
                    cell = QStringLiteral("-");
                else if (r % 5 == 0)
                    cell += QStringLiteral(".") + notes[int((r / 8) % 8)];
                measure.beats[v][b] = cell;
                if (next() % 10 == 0)
                    measure.marks.append({b, QStringLiteral("trille"), v, {}});
            }
        }
        // The five dynamics take turns every 12 measures: "p" at measure 0, "mf" at 12, "dim" at
        // 48 and "p" again at 60. Unlike the trills, they name no voice.
        if (m % 12 == 0)
            measure.marks.append({0, dynamics[(m / 12) % dynamics.size()], {}, {}});
        if (m % 16 == 15)
            measure.fermatas = {3};
        // The sign, the end and the jump must stay in this order. Read as D.S. al Fine, the hymn
        // runs through its 250 measures, then from index 8 to 200 again, 193 more, or 443 in all.
        if (m == 8)
            measure.segno = QStringLiteral("S");
        if (m == 200)
            measure.fine = true;
        if (m == 249)
            measure.jump = QStringLiteral("DS");
        doc.systems.back().measures.push_back(std::move(measure));
    }
    return doc;
}

// Built at the first call and shared by the benchmarks, which fetch it before their loops so that
// its generation stays out of the samples.
const SolfaDoc& hymn()
{
    static const SolfaDoc doc = generatedHymn();
    return doc;
}

void report(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

void BM_timelineBuild(benchmark::State& state)
{
    const SolfaDoc& doc = hymn();
    std::vector<double> ms;
    std::size_t events = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SolfaTimeline timeline = SolfaTimeline::build(doc);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Read after the sample is taken, so that only the build itself is timed.
        events = timeline.events.size();
        benchmark::DoNotOptimize(timeline.total);
    }
    report(state, ms);
    state.counters["events"] = double(events);
}
BENCHMARK(BM_timelineBuild)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_render(benchmark::State& state)
{
    const SolfaTimeline timeline = SolfaTimeline::build(hymn());
    std::vector<double> ms;
    double peak = 0;
    for (auto _ : state) {
        // The order matters: the resident size is read first, then the peak mark is reset, so that
        // the mark read after rendering belongs to this pass and not to an earlier, higher one.
        // The counter keeps the largest difference of the passes.
        const double before = statusMb("VmRSS:");
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const QByteArray wav = SolfaSynth::render(timeline, true, {}, SolfaTimbre::orgue);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        peak = std::max(peak, statusMb("VmHWM:") - before);
        benchmark::DoNotOptimize(wav.size());
    }
    report(state, ms);
    state.counters["peak_mb_above_start"] = peak;
    state.counters["music_s"] = timeline.total;
}
BENCHMARK(BM_render)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_playToPlaying(benchmark::State& state)
{
    // Declared before the player, hence destroyed after it, so the player's folders outlast the
    // player.
    QTemporaryDir folder;
    SolfaPlayer player([] { return app::makeMpvMediaPlayer({{"ao", "null"}}); },
                       {folder.filePath(QStringLiteral("tmp")), folder.filePath(QStringLiteral("cache"))});
    QDir().mkpath(folder.filePath(QStringLiteral("tmp")));
    const SolfaDoc& doc = hymn();
    // A named lambda, because the coroutine reaches its captures through the lambda object, which
    // must live until the coroutine ends. It returns whether the player is playing, as the end of
    // play() alone does not tell that.
    const auto played = [&]() -> QCoro::Task<bool> {
        QCoro::Task<void> playing = player.play(doc, false, {}, SolfaTimbre::orgue);
        co_await std::move(playing);
        co_return player.playing();
    };
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!benchAwait(played(), nullptr, true)) {
            state.SkipWithError("not playing");
            // Leaves before report(), which cannot take an empty list of samples, as it would be
            // after a failure in the first pass.
            return;
        }
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Stopping comes after the sample, so it is not timed, and the next pass does not start
        // over a score still playing.
        player.stop();
    }
    report(state, ms);
}
BENCHMARK(BM_playToPlaying)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
