// A slide change on two display outputs: from the projection controller's `show` of a new three-language verse
// until both output windows have put on screen a frame whose projected text holds it (controller, output
// synchronisation, window messages, payload decoding, screen plan, text layout and the frame itself). Each
// repetition is one change; the aggregates give its median, p90 and worst. Cases: the text sized automatically
// (about 45 px for this verse) with and without its shadow, a fixed 96 px shadowed text, and the same under a
// cross-fade (the change ends at the first frame that draws the new verse). Beside the time, "gui_cpu_ms" is
// the processor time of the user-interface thread during the change, less the bench's own search of the outputs'
// items for the new verse ("watch_cpu_ms"), and "gui_render_cpu_ms" the part of it spent rendering and swapping
// the frames (when the scene graph renders on that thread), so that the program's own work is their difference.
// "redrawFloorOnTwoOutputs" is the floor under them: both outputs drawn again with nothing changed, counted the
// same way. The screen is split into a left and a right output, so run it by hand on a virtual display two
// outputs wide:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 3840x1080x24" build/bench/bench_slide_change
#include "app/app/multi_window.h"
#include "bench/bench_support.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "app/app/output_window_app.h"
#include "app/services/projection/projector_windows.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/projection/output_synchronizer.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include <time.h>

using namespace sorel;
using namespace sorel::app;

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const QString left = QStringLiteral("sortie-gauche");
const QString right = QStringLiteral("sortie-droite");

ProjectedContent verse(int number)
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = QStringLiteral("ps119-%1").arg(number);
    c.title = QStringLiteral("Psaume 119:%1").arg(number);
    // A new text each time: the layout of every change is done afresh, as for a verse never shown before.
    c.bands = {
        ProjectedBand{QStringLiteral("fr"),
            QStringLiteral("%1 Heureux ceux qui sont intègres dans leur voie, Qui marchent selon la loi de l'Éternel!")
                .arg(number),
            false, {}, false},
        ProjectedBand{QStringLiteral("en"),
            QStringLiteral("%1 Blessed are the undefiled in the way, who walk in the law of the LORD.").arg(number),
            false, {}, false},
        ProjectedBand{QStringLiteral("de"),
            QStringLiteral("%1 Wohl denen, die ohne Wandel leben, die im Gesetz des HERRN wandeln!").arg(number),
            false, {}, false}};
    return c;
}

// Notes when an output window has swapped a frame that holds a content: its projected text is seen in the scene
// before a synchronisation, and the swap that follows that synchronisation is the frame on screen.
// Synchronisation and swap may run on the render thread.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QQuickWindow* window)
        : window_(window)
    {
        // On the user-interface thread; the bench's own walk of the items is not the program's work.
        connect(window, &QQuickWindow::afterAnimating, this, [this] {
            if (expected_.isEmpty() || seen_)
                return;
            const double startedAt = threadCpuMs();
            if (showsText(window_->contentItem()))
                seen_ = true;
            watchCpuMs_ += threadCpuMs() - startedAt;
        });
        connect(window, &QQuickWindow::afterSynchronizing, this, [this] {
            if (seen_)
                synced_ = true;
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::beforeRendering, this, [this] {
            if (onMainThread())
                renderStartedAt_ = threadCpuMs();
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (onMainThread() && renderStartedAt_ >= 0) {
                renderCpuMs_ += threadCpuMs() - renderStartedAt_;
                renderStartedAt_ = -1;
            }
            if (synced_ && !done_) {
                swappedAt_ = Clock::now();
                done_ = true;
            }
        }, Qt::DirectConnection);
    }

    static bool onMainThread() { return QThread::currentThread() == qApp->thread(); }

    // A visible projected text of the expected content: it is painted in the synchronisation that follows.
    bool showsText(QQuickItem* item) const
    {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
        if (item->objectName() == u"projectedText"
            && item->property("content").toMap().value(QStringLiteral("key")).toString() == expected_)
            return true;
        const QList<QQuickItem*> children = item->childItems();
        return std::any_of(children.begin(), children.end(), [this](QQuickItem* child) { return showsText(child); });
    }

    void expect(const QString& key)
    {
        expected_ = key;
        seen_ = false;
        synced_ = false;
        done_ = false;
        renderCpuMs_ = 0;
        watchCpuMs_ = 0;
    }
    // The next frame swapped, whatever it shows: the redraw floor.
    void expectAnyFrame()
    {
        expect({});
        seen_ = true;
    }
    bool done() const { return done_; }
    QQuickWindow* window() const { return window_; }
    Clock::time_point swappedAt() const { return swappedAt_; }
    // The user-interface thread's time rendering and swapping this window's frames since `expect`.
    double renderCpuMs() const { return renderCpuMs_; }
    // The user-interface thread's time this watch spent looking for the text since `expect`.
    double watchCpuMs() const { return watchCpuMs_; }

private:
    QQuickWindow* window_;
    QString expected_;
    std::atomic<bool> seen_ = false;
    std::atomic<bool> synced_ = false;
    std::atomic<bool> done_ = false;
    Clock::time_point swappedAt_;
    double renderStartedAt_ = -1;
    double renderCpuMs_ = 0;
    double watchCpuMs_ = 0;
};

// One change: its time until both outputs showed the new verse, and the user-interface thread's processor time.
struct Change {
    Clock::duration took;
    double guiCpuMs = 0;
    double guiRenderCpuMs = 0;
    double watchCpuMs = 0;
};

// The main window, the two outputs and the projection control that feeds them, live for the whole run.
struct Projection {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> mainWindow;
    std::shared_ptr<ProjectorWindows> windows;
    std::unique_ptr<ScreensController> screens;
    std::unique_ptr<OutputSynchronizer> sync;
    std::unique_ptr<ProjectionController> controller;
    std::vector<std::unique_ptr<FrameWatch>> watches;
    int shown = 0;

    bool start();
    // Shows the next verse and answers how long until both outputs swapped a frame with it; none on a timeout.
    std::optional<Change> change();
    // Both outputs redrawn with nothing changed, counted as a change is: the floor under every change.
    std::optional<Change> redraw();

private:
    // Arms the watches, then acts and waits until both outputs swapped the frame they expect.
    template <typename Expect, typename Act>
    std::optional<Change> measured(Expect expect, Act act);
};

using bench::waitFor;

bool Projection::start()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData("import QtQuick\nWindow { width: 200; height: 100 }", QUrl());
    mainWindow.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!mainWindow)
        return false;
    WindowController* main = MultiWindow::instance().adoptWindow(engine.get(), mainWindow.get());
    windows = std::make_shared<ProjectorWindows>(main);

    const QRectF whole = QRectF(screen->geometry().topLeft() * screen->devicePixelRatio(),
        screen->geometry().size() * screen->devicePixelRatio());
    const QRectF leftHalf(whole.left(), whole.top(), whole.width() / 2, whole.height());
    const QRectF rightHalf(whole.center().x(), whole.top(), whole.width() / 2, whole.height());
    OutputSynchronizer::Sources sources;
    sources.displays = [=] {
        return std::vector<OutputDisplay>{{screen->name(), whole, true, 1}, {left, leftHalf, false, 2},
                                          {right, rightHalf, false, 3}};
    };

    screens = std::make_unique<ScreensController>(nullptr, left);
    ScreenSetup setup = screens->state().setup;
    OutputScreen second = setup.screens.front();
    second.id = QStringLiteral("ecran-2");
    second.name = QStringLiteral("Écran 2");
    second.displayId = right;
    setup.screens.push_back(second);
    screens->setSetup(setup);

    ProjectionSettings settings;
    // A cut: the first frame with the new verse shows it whole.
    settings.animation = ProjectionAnimation::none;
    sync = std::make_unique<OutputSynchronizer>(windows, screens.get(), sources);
    controller = std::make_unique<ProjectionController>(settings, *sync, [] { return true; }, screens.get());
    sync->attach(controller.get());

    controller->show(verse(shown));
    controller->start();
    const bool open = waitFor([&] {
        for (const QString& id : {QStringLiteral("ecran-1"), QStringLiteral("ecran-2")}) {
            const auto windowId = windows->windowOf(OutputWindowType::projection, id);
            WindowController* output = windowId ? MultiWindow::instance().window(*windowId) : nullptr;
            if (!output || !output->window() || !output->window()->isExposed())
                return false;
        }
        return true;
    }, 20000);
    if (!open)
        return false;
    for (const QString& id : {QStringLiteral("ecran-1"), QStringLiteral("ecran-2")})
        watches.push_back(std::make_unique<FrameWatch>(
            MultiWindow::instance().window(*windows->windowOf(OutputWindowType::projection, id))->window()));
    // Both placed and showing the first verse before anything is measured.
    return change().has_value();
}

std::optional<Change> Projection::change()
{
    const ProjectedContent next = verse(++shown);
    return measured([&] {
        for (auto& watch : watches)
            watch->expect(next.key);
    }, [&] { controller->show(next); });
}

std::optional<Change> Projection::redraw()
{
    return measured([&] {
        for (auto& watch : watches)
            watch->expectAnyFrame();
    }, [&] {
        for (auto& watch : watches)
            watch->window()->update();
    });
}

template <typename Expect, typename Act>
std::optional<Change> Projection::measured(Expect expect, Act act)
{
    // Lets the windows finish what the previous change left (placement, deferred deletions).
    waitFor([] { return false; }, 50);
    expect();
    const double cpuBefore = threadCpuMs();
    const Clock::time_point start = Clock::now();
    act();
    if (!waitFor([&] { return std::all_of(watches.begin(), watches.end(), [](const auto& w) { return w->done(); }); },
            10000))
        return std::nullopt;
    Change change;
    change.guiCpuMs = threadCpuMs() - cpuBefore;
    Clock::time_point last = start;
    for (const auto& watch : watches) {
        change.watchCpuMs += watch->watchCpuMs();
        last = std::max(last, watch->swappedAt());
        change.guiRenderCpuMs += watch->renderCpuMs();
    }
    change.guiCpuMs -= change.watchCpuMs;
    change.took = last - start;
    return change;
}

Projection* projection = nullptr;

enum class Case { autoSized, autoSizedUnshadowed, fixed96, crossFade96 };

void useCase(Case c)
{
    projection->controller->updateSettings([c](const ProjectionSettings& current) {
        ProjectionSettings next = current;
        next.autoSize = c == Case::autoSized || c == Case::autoSizedUnshadowed;
        next.shadow = c != Case::autoSizedUnshadowed;
        next.size = 96;
        next.animation = c == Case::crossFade96 ? ProjectionAnimation::fade : ProjectionAnimation::none;
        return next;
    });
}

// Times `measure` once per iteration and reports the user-interface thread's processor time beside it.
template <typename Measure>
void countChanges(benchmark::State& state, Measure measure)
{
    double guiCpuMs = 0;
    double guiRenderCpuMs = 0;
    double watchCpuMs = 0;
    for (auto _ : state) {
        const auto change = measure();
        if (!change) {
            state.SkipWithError("an output did not show the new frame within 10 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(change->took).count());
        guiCpuMs += change->guiCpuMs;
        guiRenderCpuMs += change->guiRenderCpuMs;
        watchCpuMs += change->watchCpuMs;
    }
    state.counters["gui_cpu_ms"] = benchmark::Counter(guiCpuMs, benchmark::Counter::kAvgIterations);
    state.counters["gui_render_cpu_ms"] = benchmark::Counter(guiRenderCpuMs, benchmark::Counter::kAvgIterations);
    state.counters["watch_cpu_ms"] = benchmark::Counter(watchCpuMs, benchmark::Counter::kAvgIterations);
}

void slideChangeOnTwoOutputs(benchmark::State& state)
{
    useCase(Case(state.range(0)));
    // The first change after new settings also redraws what they change: it is not counted.
    if (!projection->change()) {
        state.SkipWithError("an output did not show the new verse within 10 s");
        return;
    }
    countChanges(state, [] { return projection->change(); });
}

// The floor under a change: both outputs draw their frame again with nothing changed (the shadowed fixed text).
void redrawFloorOnTwoOutputs(benchmark::State& state)
{
    useCase(Case::fixed96);
    if (!projection->change()) {
        state.SkipWithError("an output did not show the new verse within 10 s");
        return;
    }
    countChanges(state, [] { return projection->redraw(); });
}

// One change per repetition, so that the aggregates are those of single changes.
void singleChanges(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(60)
        ->ComputeStatistics("p90", benchP90)
        ->ComputeStatistics("max", benchMax)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

BENCHMARK(slideChangeOnTwoOutputs)
    ->ArgName("cas")
    ->Arg(int(Case::autoSized))
    ->Arg(int(Case::autoSizedUnshadowed))
    ->Arg(int(Case::fixed96))
    ->Arg(int(Case::crossFade96))
    ->Apply(singleChanges);
BENCHMARK(redrawFloorOnTwoOutputs)->Apply(singleChanges);

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<Projection> running;
    return bench::runWindowBenchmarks(argc, argv,
        {.start =
                [&] {
                    running = std::make_unique<Projection>();
                    if (!running->start()) {
                        running.reset();
                        return false;
                    }
                    projection = running.get();
                    return true;
                },
            .beforeExit =
                [&] {
                    projection = nullptr;
                    running->controller->stop();
                    waitFor([] { return false; }, 200);
                    // The output windows' engines go before the application does.
                    for (const WindowInfo& info : MultiWindow::instance().windows())
                        if (WindowController* window = MultiWindow::instance().window(info.id);
                            window && window->window() != running->mainWindow.get())
                            window->close();
                    waitFor([] { return MultiWindow::instance().windows().size() <= 1; }, 2000);
                    running.reset();
                }});
}
