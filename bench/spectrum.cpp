// The audio spectrum:
// - analyzeOneHour: a whole analysis of one hour of generated audio (a 440 Hz tone, mono FLAC at 44.1 kHz, made by
//   ffmpeg before the timing): decoding through the media engine into the work file, the
//   band analysis on its worker and the spectrum file written. Goal: under 60 s on 2 cores.
// - analyzeWorkFileOneHour: the band analysis of the one-hour work file alone.
// - paintFrame1080p/<style>: one paint of a 1920 x 1080 spectrum box with moving levels, per style.
// Run it by hand: build/bench/bench_spectrum (ffmpeg must be installed).
#include "app/services/media/mpv_audio_decoder.h"
#include "bench/bench_support.h"
#include "core/models/spectrum/spectrum_painter.h"
#include "core/models/spectrum/spectrum_styles.h"
#include "core/services/spectrum/spectrum_analysis.h"
#include "core/services/spectrum/spectrum_analyzer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using namespace sorel;

namespace {

QTemporaryDir* folder = nullptr;

// One hour of generated audio, made once per run.
QString oneHourOfAudio()
{
    static const QString path = [] {
        const QString file = folder->filePath(QStringLiteral("heure.flac"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                   QStringLiteral("sine=frequency=440:sample_rate=44100:duration=3600"),
                                                   QStringLiteral("-y"), file});
        ffmpeg.waitForFinished(-1);
        if (ffmpeg.exitCode() != 0)
            qFatal("ffmpeg: %s", ffmpeg.readAllStandardError().constData());
        return file;
    }();
    return path;
}

void analyzeOneHour(benchmark::State& state)
{
    const QString audio = oneHourOfAudio();
    // A folder of its own for every repetition, so none finds the spectrum file of the one before.
    static int round = 0;
    for (auto _ : state) {
        SpectrumAnalyzer analyzer(folder->filePath(QStringLiteral("spectres-%1").arg(++round)),
            std::make_shared<app::MpvAudioDecoder>());
        const QString spectrum = benchAwait(analyzer.analyze(audio));
        benchmark::DoNotOptimize(spectrum);
    }
}
BENCHMARK(analyzeOneHour)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(2)->UseRealTime();

void analyzeWorkFileOneHour(benchmark::State& state)
{
    const QString work = folder->filePath(QStringLiteral("decodage.wav"));
    if (!QFile::exists(work)) {
        app::MpvAudioDecoder decoder;
        auto decoded = [&]() -> QCoro::Task<int> {
            QCoro::Task<void> decoding = decoder.decode(oneHourOfAudio(), work);
            co_await std::move(decoding);
            co_return 0;
        };
        benchAwait(decoded());
    }
    for (auto _ : state) {
        const Spectrum spectrum = computeSpectrumFile(work);
        benchmark::DoNotOptimize(spectrum.bytes.size());
    }
}
BENCHMARK(analyzeWorkFileOneHour)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void paintFrame1080p(benchmark::State& state)
{
    const SpectrumStyle& style = spectrumStyles()[std::size_t(state.range(0))];
    state.SetLabel(style.key);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    SpectrumPaint paint;
    paint.style = QString::fromUtf8(style.key);
    const SpectrumPalette& gold = spectrumPalettes().front();
    paint.colors = {QColor::fromRgba(gold.colors[0]), QColor::fromRgba(gold.colors[1])};
    SpectrumLevels levels;
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 30;
        demoValues(levels.target, t);
        levels.step(1.0 / 30, t);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSpectrum(painter, image.size(), paint, levels);
    }
}
BENCHMARK(paintFrame1080p)->DenseRange(0, int(spectrumStyles().size()) - 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    folder = nullptr;
    return 0;
}
