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
#include "app/app/multi_window.h"
#include "bench/wait_for.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/slide_template.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

using namespace sorel;
using namespace sorel::app;

namespace {

using Clock = std::chrono::steady_clock;

QVariant variantOf(const Json& json) { return QJsonDocument::fromJson(json::dump(json)).toVariant(); }

using bench::waitFor;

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

// A main window and one display output showing a template; frame swaps are timed on the window's thread.
struct Output {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> mainWindow;
    WindowController* main = nullptr;
    WindowController* output = nullptr;
    Clock::time_point lastSwap;
    int swaps = 0;

    bool start()
    {
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nWindow { width: 200; height: 100 }", QUrl());
        mainWindow.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!mainWindow)
            return false;
        main = MultiWindow::instance().adoptWindow(engine.get(), mainWindow.get());
        output = MultiWindow::instance().createWindow(
            QStringLiteral(R"({"type":"projection","main":"%1"})").arg(main->id()));
        if (!output || !output->window())
            return false;
        QObject::connect(output->window(), &QQuickWindow::frameSwapped, output->window(), [this] {
            lastSwap = Clock::now();
            ++swaps;
        }, Qt::DirectConnection);
        return true;
    }

    bool show(const SlideTemplate& slideTemplate)
    {
        ProjectionSettings settings;
        settings.animation = ProjectionAnimation::none;
        ScreenFrame frame;
        frame.content = verse();
        const QVariantMap payload{{"bounds", QVariantList{0, 0, 1920, 1080}},
            {"screen", QVariantMap{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "projection"}}},
            {"settings", variantOf(settings.toJson())}, {"frame", variantOf(frame.toJson())},
            {"templates", variantOf(Json{{"bible", slideTemplate.toJson()}})}};
        bool answered = false;
        auto call = [&]() -> QCoro::Task<> {
            co_await main->invokeMethod(output->id(), QStringLiteral("show"), payload);
            answered = true;
        };
        auto task = call();
        QQuickWindow* window = output->window();
        if (!waitFor([&] { return answered && window->isExposed(); }, 20000))
            return false;
        // Settled: the first frames are drawn before anything is timed.
        const int seen = swaps;
        window->update();
        return waitFor([&] { return swaps > seen + 1 || (!slideTemplate.animated() && swaps > seen); }, 5000);
    }

    // The next frame of a running clock.
    std::optional<Clock::duration> nextFrame()
    {
        const Clock::time_point from = lastSwap;
        const int seen = swaps;
        if (!waitFor([&] { return swaps > seen; }, 5000))
            return std::nullopt;
        return lastSwap - from;
    }

    // A frame asked for by hand.
    std::optional<Clock::duration> repaint()
    {
        const int seen = swaps;
        const Clock::time_point from = Clock::now();
        output->window()->update();
        if (!waitFor([&] { return swaps > seen; }, 5000))
            return std::nullopt;
        return lastSwap - from;
    }
};

Output* running = nullptr;

void timeFrames(benchmark::State& state, bool animated)
{
    static std::optional<bool> shownAnimated;
    if (shownAnimated != animated) {
        if (!running->show(fortyElements(animated))) {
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

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(animatedTemplate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("max", worst)->ReportAggregatesOnly(true);
BENCHMARK(stillTemplate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(120)
    ->ComputeStatistics("max", worst)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    benchmark::Initialize(&argc, argv);
    Output output;
    if (!output.start()) {
        qCritical("the output window did not come up");
        return 1;
    }
    running = &output;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    running = nullptr;
    output.output->close();
    waitFor([] { return MultiWindow::instance().windows().size() <= 1; }, 2000);
    return 0;
}
