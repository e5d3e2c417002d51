// Frames of a 40-element template on a 1920 x 1080 display output: the Bible layer's template holds twenty boxes
// and twenty shapes that pulse, sway and spin endlessly, over a text zone. Each repetition is one frame, so the
// aggregates give the median and the worst frame.
// - animatedTemplate: the time between two frames put on screen while the template's clock runs (poses, scene
//   graph synchronisation, rendering and the buffer swap);
// - stillTemplate: the same template without motions, from a repaint request to the frame on screen.
// Run it by hand on a virtual display of that size, in the render loop of the GUI thread, without the idle time
// the platform waits between frames:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_template_frames
// (one command line).
#include "bench/bench_support.h"
#include "bench/display_output.h"

#include <algorithm>
#include <chrono>
#include <optional>

using namespace sorel;
using namespace sorel::app;

namespace {

SlideTemplate fortyElements(bool animated)
{
    const ElementType shapes[] = {ElementType::star, ElementType::polygon, ElementType::arrow, ElementType::triangle,
        ElementType::rhombus};
    const LoopKind loops[] = {LoopKind::pulse, LoopKind::sway, LoopKind::spin, LoopKind::float_, LoopKind::breathe};
    SlideTemplate t;
    t.id = animated ? QStringLiteral("anime") : QStringLiteral("fixe");
    for (int i = 0; i < 39; ++i) {
        const QRectF rect((i % 8) * 240.0, (i / 8) * 216.0, 220, 196);
        TemplateElement e(QStringLiteral("e%1").arg(i), i % 2 ? shapes[i / 2 % 5] : ElementType::rect, rect);
        e.fill = 0xC0000000u | (0x1020F0u * std::uint32_t(i + 1) & 0xFFFFFFu);
        e.radius = 16;
        e.strokeWidth = 4;
        e.stroke = 0xFFFFFFFF;
        if (animated) {
            e.loop.kind = loops[i % 5];
            e.loop.periodMs = 1500 + 100 * i;
        }
        t.elements.push_back(e);
    }
    TemplateElement zone(QStringLiteral("zone"), ElementType::text, QRectF(96, 96, 1728, 888));
    zone.text = QStringLiteral("{bible.texte}");
    t.elements.push_back(zone);
    return t;
}

ProjectedContent verse()
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = QStringLiteral("ps23-1");
    c.bands = {ProjectedBand{QStringLiteral("fr"), QStringLiteral("L'Éternel est mon berger: je ne manquerai de rien."),
        false, {}, false}};
    return c;
}

bench::DisplayOutput* running = nullptr;

void timeFrames(benchmark::State& state, bool animated)
{
    static std::optional<bool> shownAnimated;
    if (shownAnimated != animated) {
        ProjectionSettings settings;
        settings.animation = ProjectionAnimation::none;
        ScreenFrame frame;
        frame.content = verse();
        const SlideTemplate shown = fortyElements(animated);
        if (!running->show(bench::displayPayload(settings, frame, shown), animated ? 2 : 1)) {
            state.SkipWithError("the output did not show the template");
            return;
        }
        shownAnimated = animated;
    }
    for (auto _ : state) {
        const auto took = animated ? running->nextFrame() : running->repaint();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

void animatedTemplate(benchmark::State& state) { timeFrames(state, true); }
void stillTemplate(benchmark::State& state) { timeFrames(state, false); }

BENCHMARK(animatedTemplate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(stillTemplate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(120)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return bench::runOnDisplayOutput(argc, argv, running);
}
