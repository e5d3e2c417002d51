// What stepping through a message's units costs while projection is live from the reader of the real main window:
// a message of 6,000 sentences in 700 paragraphs, in French and English, both projected, two sentences a unit.
// Each repetition is one press of the Down key in the main window, timed to the output window's first frame drawn
// after the output took the next unit; the next press comes once the step has played out (the output's text swap
// and its layers' fades ended, the main window drew it), as a reader's presses come. The first step, which reads
// the translation, is left out. `redrawOutput` times the output window drawn again with nothing changed, the
// rendering a step cannot avoid.
// Run it by hand on a virtual display, in the render loop Qt picks for the program (on X11 the threaded one: each
// window draws on a render thread of its own; do not set QSG_RENDER_LOOP=basic as the tests do, since with
// software OpenGL the GUI thread's loop pays for each switch from one window to the other):
//   QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Basic
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_reader_steps
// (one command line). Aim: a median under 50 ms, the worst under 100 ms.
#include "app/app/la_sorel_app.h"
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/services/displays.h"
#include "app/services/rendering/template_layer_item.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/json/json.h"
#include "core/services/reader/content_repository.h"
#include "core/session/profile_host.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

constexpr int kParagraphs = 700;
constexpr int kSentences = 6000;
const QString kMessage = QStringLiteral("fr:65-1127");

QByteArray benchPackage(const char* language, const char* words)
{
    Json paragraphs = Json::array();
    int id = 1;
    for (int p = 1; p <= kParagraphs; ++p) {
        const int count = kSentences * p / kParagraphs - kSentences * (p - 1) / kParagraphs;
        Json sentences = Json::array();
        for (int n = 0; n < count; ++n, ++id)
            sentences.push_back(Json{{"id", id}, {"text", std::string(words) + std::to_string(id) + "."},
                                     {"startMs", id * 2000}});
        paragraphs.push_back(Json{{"number", p}, {"sentences", sentences}});
    }
    Json message = {{"id", "65-1127"}, {"title", "Essai de lecture"}, {"dateCode", "65-1127"},
                    {"durationMs", (kSentences + 2) * 2000}, {"paragraphs", paragraphs}};
    return json::dump(Json{{"format", "LaSorel.content/1"}, {"language", language}, {"category", "sermons"},
                           {"messages", Json::array({message})}});
}

double benchMax(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

class SteppingWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        // The frames timed are the output window's, counted once it is there.
        if (!startApplication())
            return false;
        scope_ = application_->profileHost()->scope();
        auto content = scope_->read(contentRepositoryProvider());
        benchAwait(content->importBytes(benchPackage("fr", "Et il leur dit : ceci est la phrase ")));
        benchAwait(content->importBytes(benchPackage("en", "And he said to them: this is sentence ")));
        projection_ = scope_->read(projectionControllerProvider());
        projection_->updateSettings([](const ProjectionSettings& s) {
            ProjectionSettings next = s;
            next.languageSlots = {QStringLiteral("fr"), QStringLiteral("en"), QString()};
            next.sermonSentences = 2;
            return next;
        });
        if (!toTheFirstDisplay())
            return failed("no display for the audience");
        application_->shell()->router()->go(Routes::reader(kMessage));
        if (!waitFor([&] { return findNamed(window_->contentItem(), QStringLiteral("readerReading")); }, 20000))
            return failed("the reader did not come up");
        projection_->start();
        app::WindowController* output = nullptr;
        if (!waitFor([&] { return projection_->state().live && (output = outputWindow()) != nullptr; }, 20000))
            return failed("no output window");
        output_ = output->window();
        auto* projector = output->engine()->findChild<app::ProjectorApp*>();
        if (!projector)
            return failed("no projection in the output window");
        countFrames(output_);
        QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [this] { ++mainFrames_; },
                         Qt::DirectConnection);
        QObject::connect(projector, &app::ProjectorApp::revisionChanged, [this] {
            if (revisedAt_ < 0)
                revisedAt_ = syncs_;
        });
        // The first step reads the translation.
        return step().has_value();
    }

    // One press of Down; the time to the output's first frame drawn after its window took the next unit.
    std::optional<Clock::duration> step()
    {
        const QString before = shownKey();
        const Clock::time_point from = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        revisedAt_ = -1;
        QCoreApplication::sendEvent(window_, &press);
        QCoreApplication::sendEvent(window_, &release);
        if (!waitFor([&] { return shownKey() != before && revisedAt_ >= 0 && swaps_ > revisedAt_; }, 5000))
            return std::nullopt;
        const Clock::duration took = lastSwap_.load() - from;
        // As between a reader's presses, the step has played out before the next one: the output's text swap and
        // the fades of its layers have ended (going live fades the layer in) and the main window has drawn all it
        // had to (one more frame asked of it draws whatever was due).
        if (!waitFor([&] { return !moving(output_->contentItem()); }, 5000))
            return std::nullopt;
        const int mainFrames = mainFrames_;
        window_->update();
        if (!waitFor([&] { return mainFrames_ > mainFrames; }, 5000))
            return std::nullopt;
        return took;
    }

    // The output window drawn again with nothing changed: the part of a step's frame that is rendering alone, right
    // after the main window drew (as when a reader presses) or right after the output's own frame.
    std::optional<Clock::duration> redrawOutput(bool afterMain)
    {
        if (afterMain) {
            const int mainFrames = mainFrames_;
            window_->update();
            if (!waitFor([&] { return mainFrames_ > mainFrames; }, 5000))
                return std::nullopt;
        }
        return frameAfter(output_);
    }

    ~SteppingWindow()
    {
        if (projection_)
            projection_->stop();
        projection_.reset();
    }

private:
    bool toTheFirstDisplay()
    {
        auto screens = scope_->read(screensControllerProvider());
        const std::vector<OutputScreen> audience = screens->state().setup.of(ScreenRole::audience);
        if (audience.empty() || app::Displays::all().empty())
            return false;
        OutputScreen output = audience.front();
        output.kind = OutputKind::display;
        output.displayId = app::Displays::all().front().id;
        screens->updateScreen(output);
        return true;
    }
    app::WindowController* outputWindow() const
    {
        for (const app::WindowInfo& info : app::MultiWindow::instance().windows()) {
            app::WindowController* w = app::MultiWindow::instance().window(info.id);
            if (w && w->window() && w->window() != window_ && w->window()->isVisible())
                return w;
        }
        return nullptr;
    }
    // Some template layer under `item` runs its clock, or some layer's template enters (short of its full
    // transition) or leaves (still there).
    static bool moving(const QQuickItem* item)
    {
        const auto* layer = qobject_cast<const app::TemplateLayerItem*>(item);
        if (layer && layer->running())
            return true;
        if (item->property("isHolder").toBool()
            && (item->property("leaving").toBool() || item->property("t").toDouble() < 1))
            return true;
        const QList<QQuickItem*> children = item->childItems();
        return std::any_of(children.begin(), children.end(), [](const QQuickItem* child) { return moving(child); });
    }
    QString shownKey() const
    {
        const auto content = projection_->state().contentOf(ProjectionLayer::citations);
        return content ? content->key : QString();
    }

    QQuickWindow* output_ = nullptr;
    std::atomic<int> mainFrames_ = 0;
    // The output's frames synchronised when the output window took the step's payload; -1 before.
    int revisedAt_ = -1;
    ProviderScope* scope_ = nullptr;
    std::shared_ptr<ProjectionController> projection_;
};

bench::SharedWindow<SteppingWindow> current;

// 100 repetitions of one step each: the aggregates give the median and the worst.
void stepUnits(benchmark::State& state)
{
    SteppingWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the reader did not project");
        return;
    }
    for (auto _ : state) {
        const auto took = window->step();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

BENCHMARK(stepUnits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(100)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

// The floor of a step: argument 1 after a main-window frame, 0 after an output frame.
void redrawOutput(benchmark::State& state)
{
    SteppingWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the reader did not project");
        return;
    }
    for (auto _ : state) {
        const auto took = window->redrawOutput(state.range(0) != 0);
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

BENCHMARK(redrawOutput)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(40)->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.release(); }});
}
