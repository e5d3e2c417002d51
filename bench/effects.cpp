// One frame of each animated effect at 1920 x 1080, full density, as an output paints it sixty times a second:
// the painter alone, into the picture the element's view uploads. Frames at successive moments, so every
// repetition draws another picture.
#include "bench/bench_support.h"
#include "core/models/rendering/effect_painter.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

void effectFrame(benchmark::State& state, const char* effect)
{
    TemplateElement element(QStringLiteral("e"), ElementType::effect, QRectF(0, 0, 1920, 1080));
    element.effect = QString::fromUtf8(effect);
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    double ms = 0;
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        EffectPainter{element, ms, 1}.paint(painter, frame.size());
        ms += 1000.0 / 60;
    }
}

void registerEffects()
{
    for (const char* effect : {"liquide", "rubans", "vagues", "aurore", "particules", "bokeh", "rayons", "etoiles",
             "confettis", "points", "lignes", "grille", "cercles"})
        benchmark::RegisterBenchmark(effect, [effect](benchmark::State& state) { effectFrame(state, effect); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ComputeStatistics("p90", benchP90)
            ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    registerEffects();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
