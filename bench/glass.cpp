// Frames of a 1920 x 1080 display output whose Bible template holds three glass panes over a picture background:
// a frosted pane, a liquid rectangle and a liquid ellipse. Each repetition is one frame, so the aggregates give the
// median, the p90 and the worst frame.
// - glassAndStars/<density>: the panes stand still while an "etoiles" effect over the whole screen animates at
//   that density (1: 160 stars, 3.75: the most, 600); the time between two frames put on screen. The stars lie
//   beneath the panes, which see them: every frame the stars are captured again and each pane blurs them again;
// - starsWithoutGlass: the stars at density 1 under three plain translucent boxes, to compare with;
// - movingGlass: the three panes alone, each floating; a pane grabs and blurs again when it has moved past its
//   grab's lattice, or when a pane drawn before it moves under it (the ellipse's grab reaches the frosted pane);
//   movingWithoutGlass: the same plain boxes floating, to compare with.
// Beside the time, "process_cpu_ms" is the processor time of the whole process between the two frames, the
// software rasteriser's threads included: on a busy machine it moves less than the time does.
// Run it by hand on a virtual display of that size, in the render loop of the GUI thread, without the idle time
// the platform waits between frames:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_glass
// (one command line).
#include "bench/bench_support.h"
#include "bench/display_output.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

using namespace sorel;

namespace {

// Three panes, of glass when `glass`; each floats when `moving`, and an effect covers the screen when `stars` > 0
// (its density).
SlideTemplate glassTemplate(bool moving, double stars, bool glass = true)
{
    SlideTemplate t;
    t.id = QStringLiteral("verre-%1-%2-%3").arg(moving).arg(stars).arg(glass);
    if (stars > 0) {
        TemplateElement effect(QStringLiteral("etoiles"), ElementType::effect, QRectF(0, 0, 1920, 1080));
        effect.effect = QStringLiteral("etoiles");
        effect.density = stars;
        t.elements.push_back(effect);
    }
    TemplateElement frosted(QStringLiteral("givre"), ElementType::rect, QRectF(120, 120, 760, 420));
    frosted.fill = 0x30FFFFFFu;
    frosted.radius = 32;
    frosted.glass = 24;
    TemplateElement liquid(QStringLiteral("liquide"), ElementType::rect, QRectF(1000, 160, 780, 360));
    liquid.fill = 0x20FFFFFFu;
    liquid.radius = 48;
    liquid.glass = 12;
    liquid.liquid = 0.8;
    TemplateElement bubble(QStringLiteral("bulle"), ElementType::ellipse, QRectF(660, 600, 600, 400));
    bubble.fill = 0x18FFFFFFu;
    bubble.glass = 16;
    bubble.liquid = 1;
    for (TemplateElement* e : {&frosted, &liquid, &bubble}) {
        if (!glass)
            e->glass = e->liquid = 0;
        if (moving) {
            e->loop.kind = LoopKind::float_;
            e->loop.periodMs = 2400;
        }
        t.elements.push_back(*e);
    }
    return t;
}

ProjectedContent verse()
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = QStringLiteral("ps23-1");
    c.bands = {ProjectedBand{QStringLiteral("fr"), QStringLiteral("L'Éternel est mon berger."), false, {}, false}};
    return c;
}

// A busy background picture: a diagonal gradient crossed by bright stripes.
QString backgroundPicture(const QTemporaryDir& dir)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor(20, 40, 120));
    gradient.setColorAt(1, QColor(160, 40, 60));
    painter.fillRect(image.rect(), gradient);
    for (int x = 0; x < 1920; x += 80)
        painter.fillRect(x, 0, 24, 1080, QColor(255, 220, 120));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("fond.png"));
    image.save(path);
    return path;
}

bench::DisplayOutput* running = nullptr;

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void timeFrames(benchmark::State& state, const SlideTemplate& slideTemplate)
{
    static QTemporaryDir dir;
    static const QString picture = backgroundPicture(dir);
    static QString shown;
    if (shown != slideTemplate.id) {
        ProjectionSettings settings;
        settings.animation = ProjectionAnimation::none;
        settings.background = ProjectionBackground::image;
        settings.bgImage = picture;
        settings.dimPct = 0;
        ScreenFrame frame;
        frame.content = verse();
        // Settled: the backdrop picture is rendered and thirty frames are drawn before anything is timed.
        if (!running->show(bench::displayPayload(settings, frame, slideTemplate), 30, 20000)) {
            state.SkipWithError("the output did not show the template");
            return;
        }
        shown = slideTemplate.id;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuMs();
        const auto took = running->nextFrame();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        cpuMs += processCpuMs() - cpuBefore;
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

void glassAndStars(benchmark::State& state) { timeFrames(state, glassTemplate(false, double(state.range(0)) / 100)); }
void movingGlass(benchmark::State& state) { timeFrames(state, glassTemplate(true, 0)); }
// The same without glass, for comparison: the stars under three plain translucent boxes.
void starsWithoutGlass(benchmark::State& state) { timeFrames(state, glassTemplate(false, 1, false)); }
void movingWithoutGlass(benchmark::State& state) { timeFrames(state, glassTemplate(true, 0, false)); }

BENCHMARK(glassAndStars)->Arg(100)->Arg(375)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(300)->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(starsWithoutGlass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(movingGlass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(movingWithoutGlass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return bench::runOnDisplayOutput(argc, argv, running);
}
