// The audio panel over a library of 3,000 tracks: one keystroke in the filter, from the new text to the rows the
// view receives (the listed tracks and their row maps), and a track opened by the library audio player on a real
// libmpv player (audio to the null output) until the first clock that says it plays. Each reports its median,
// 90th percentile and worst sample.
#include "app/services/media/mpv_library_player.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/media/media_players_layout.h"
#include "core/json/json.h"
#include "core/models/spectrum/audio_clock.h"
#include "core/services/media/library_player.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace sorel;

// Taken by value because the sort reorders it. It needs at least one sample, so a benchmark that
// stops on an error returns before calling it. With 60 samples the median is ms[30] and the p90 is
// ms[53], as int(59 × 0.9) = 53.
void report(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = benchP90(ms);
    state.counters["worst_ms"] = ms.back();
}

// Paths only, with no file behind them. The first word changes with each track and the second
// every ten, so pairs repeat after 100 tracks and the trailing number keeps the paths distinct:
// track 237 is "Prélude Agnus 237.mp3". "Sanctus" stands in 570 of 3,000 tracks: 300 as first
// word, 300 as second, less the 30 that have it twice.
QList<MediaItem> library(int count)
{
    static const QStringList words = {QStringLiteral("Kyrie"), QStringLiteral("Gloria"), QStringLiteral("Sanctus"),
        QStringLiteral("Agnus"), QStringLiteral("Alléluia"), QStringLiteral("Psaume"), QStringLiteral("Cantique"),
        QStringLiteral("Prélude"), QStringLiteral("Offertoire"), QStringLiteral("Communion")};
    QList<MediaItem> items;
    for (int i = 0; i < count; ++i)
        items.append(MediaItem{QStringLiteral("/bibliotheque/audios/%1 %2 %3.mp3")
                                   .arg(words[i % words.size()], words[(i / 10) % words.size()])
                                   .arg(i),
                               MediaKind::audio, {}});
    return items;
}

// What the panel gives its list for a filter: the shown tracks as rows.
QVariantList rowsFor(const QList<MediaItem>& audios, const QString& filter)
{
    const AudioPanelList list = audioPanelList(audios, {}, std::nullopt, filter);
    QVariantList rows;
    rows.reserve(list.tracks.size());
    // "number" is the row's place in the filtered list, counted from 1, not the track's place in
    // the library. Nothing plays here, so both flags are constant.
    for (int i = 0; i < list.tracks.size(); ++i)
        rows.append(QVariantMap{{QStringLiteral("name"), list.tracks.at(i).name()},
                                {QStringLiteral("path"), list.tracks.at(i).path},
                                {QStringLiteral("number"), i + 1},
                                {QStringLiteral("current"), false},
                                {QStringLiteral("playing"), false}});
    return rows;
}

void BM_filterKeystroke(benchmark::State& state)
{
    const QList<MediaItem> audios = library(3000);
    // The operator types "san" then "sanc": each keystroke lists anew.
    const QStringList typed = {QStringLiteral("s"), QStringLiteral("sa"), QStringLiteral("san"), QStringLiteral("sanc"),
                               QStringLiteral("sanct"), QString()};
    std::vector<double> ms;
    std::size_t shown = 0;
    // Lives outside the loop so that each iteration takes the next text. The 60 iterations go
    // through the six texts ten times, which gives each the same weight in the statistics.
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QVariantList rows = rowsFor(audios, typed[k++ % typed.size()]);
        // Read while the rows are still alive, so a sample holds the filtering and the building of
        // the rows but not their destruction.
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        shown += std::size_t(rows.size());
    }
    benchmark::DoNotOptimize(shown);
    report(state, ms);
}
BENCHMARK(BM_filterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(60);

// A mono 16-bit PCM file at 44,100 Hz holding a 440 Hz sine: a 44-byte header, then two bytes a
// sample. For 180 seconds that is 7,938,000 samples, or 15,876,000 bytes of data.
QByteArray toneWav(double seconds)
{
    constexpr int sampleRate = 44100;
    const int count = int(seconds * sampleRate);
    QByteArray data(count * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(data.data());
    // The peak of 12,000 stays well inside the 16-bit range, so the narrowing cannot overflow. The
    // product starts with a double, so multiplying by a large i cannot overflow an int either.
    for (int i = 0; i < count; ++i)
        samples[i] = qToLittleEndian(qint16(std::lround(12000 * std::sin(2 * M_PI * 440 * i / sampleRate))));
    QByteArray wav;
    // Both helpers take their value as a copy, swap it to little-endian where the machine needs it
    // and append its raw bytes, as WAV fields are little-endian on any machine.
    auto put32 = [&](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    // The RIFF size leaves out the first eight bytes, the tag and this field itself: the 44 header
    // bytes less 8 give 36, plus the samples.
    put32(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(sampleRate);
    put32(sampleRate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(data.size()));
    return wav + data;
}

// Finishes at once with a null string, so no analysis of the tone runs beside the opening being
// timed.
QCoro::Task<QString> neverAnalysed(QString)
{
    co_return QString();
}

void BM_openToFirstPlayingClock(benchmark::State& state)
{
    QTemporaryDir dir;
    QList<MediaItem> tracks;
    // Three files, so that consecutive opens never ask for the same track. Each QFile closes at
    // the end of its turn, which puts the tone on disk before a player reads it.
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("piste%1.wav").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(toneWav(180)) < 0) {
            state.SkipWithError("no tone file");
            return;
        }
        tracks.append(MediaItem{path, MediaKind::audio, {}});
    }
    // Declared before the controller whose callback writes to it, so it outlives the controller.
    bool playingClock = false;
    LibraryAudioController::Collaborators with;
    with.makePlayer = []() -> std::shared_ptr<LibraryPlayer> {
        return app::makeMpvLibraryPlayer(LibraryPlayerKind::audio, {{"ao", "null"}});
    };
    // Only a clock that can be read and says it plays raises the flag. An absent, unreadable or
    // paused clock leaves it as it was, so it is lowered by hand before each open.
    with.setAudio = [&](const std::optional<Json>& clock) {
        if (clock)
            if (const std::optional<AudioClock> read = AudioClock::fromJson(*clock); read && read->playing)
                playingClock = true;
    };
    with.analyze = &neverAnalysed;
    LibraryAudioController audio(std::move(with));
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) {
        playingClock = false;
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<void> opening = audio.playList(tracks, QStringLiteral("Tous les audios"), k++ % 3);
        runDetached(std::move(opening));
        // The opening runs detached, so this loop has to turn for it to advance. The five-second
        // limit turns a player that never starts into a reported error instead of a hang.
        while (!playingClock && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (!playingClock) {
            state.SkipWithError("no playing clock");
            return;
        }
        // Sampled before the stop, so the stop and the wait after it stay out of the counters. The
        // benchmark's own time column does include them, as its timing is not paused.
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        audio.stop();
        // The stop is heard before the next open: its clock must come from a player that starts again.
        QElapsedTimer settling;
        settling.start();
        // Both the controller's state and the player, if there is one, must have gone quiet.
        // Otherwise a late playing clock from the old track could raise the flag just after it is
        // lowered and end the next sample too early. After five seconds the loop goes on
        // regardless.
        while ((audio.state().playing || (audio.player() && audio.player()->playing())) && settling.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    report(state, ms);
}
BENCHMARK(BM_openToFirstPlayingClock)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
