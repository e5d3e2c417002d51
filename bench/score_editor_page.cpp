// The score editor page of the real main window, on the hymn (4 systems) and the anthem (75 systems, 300 measures,
// SATB, 3 verses). "route" is the time from the navigation to the editor to the first frame that shows the first
// system (goal on the anthem: median 400 ms, worst 700 ms); "key" a keystroke (a cell's text as the cell editor
// writes it) to the frame that shows it (goal: median 25 ms, worst 50 ms), "key heard" with the typed note played as well; "key projected" the same while the score
// is projected on one output window, which re-breaks the score for each new revision (goal: median 80 ms, worst
// 160 ms); "idle" a frame that changes nothing, the floor the others stand on, and "idle projected" the output
// window's frame and then the main window's, with nothing changed: the floor of "key projected". Run it by hand on a virtual display:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   QT_QUICK_CONTROLS_STYLE=Basic xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_score_editor_page
// (one command line).
#include "app/app/la_sorel_app.h"
#include "app/app/multi_window.h"
#include "app/controllers/scores/score_editor_page_model.h"
#include "app/services/displays.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/solfa_scores.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/session/profile_host.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

class EditorPageWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        if (!startMainWindow())
            return false;
        ProviderScope* scope = application_->profileHost()->scope();
        const std::shared_ptr<ScoresController> scores = scope->read(scoresControllerProvider());
        hymn_ = scores->add(benchSolfaScore(4, 4, 4, 3))->id;
        anthem_ = scores->add(benchSolfaScore(75, 4, 4, 3))->id;
        FileWriteChain::waitForAll();
        projection_ = scope->read(projectionControllerProvider());
        auto screens = scope->read(screensControllerProvider());
        const std::vector<OutputScreen> audience = screens->state().setup.of(ScreenRole::audience);
        if (audience.empty() || app::Displays::all().empty())
            return failed("no audience output");
        OutputScreen output = audience.front();
        output.kind = OutputKind::display;
        output.displayId = app::Displays::all().front().id;
        screens->updateScreen(output);
        return true;
    }

    // Away to the welcome page, then back to the editor of `id` until its first system is on screen.
    std::optional<Clock::duration> route(const QString& id)
    {
        router()->go(QStringLiteral("/bienvenue"));
        if (!waitFor([&] { return !findNamed(window_->contentItem(), QStringLiteral("scoreEditorView")); }, 10000)
            || !frameAfter(window_))
            return std::nullopt;
        return timeTo([&] { router()->go(Routes::scoreEditor(id)); }, [&] { return firstSystemShown(id); });
    }

    // One keystroke in the first cell of the anthem, the editor opened once; `hear` plays the typed note as the
    // editor does by default (a tone through the media player).
    std::optional<Clock::duration> key(bool projected, bool hear = false)
    {
        if (!ensureOpen(anthem_))
            return std::nullopt;
        app::ScoreEditorPageModel* page = currentPage();
        if (page->projected() != projected) {
            page->toggleProjection();
            if (!waitFor([&] { return page->projected() == projected && (!projected || outputShown()); }, 10000))
                return std::nullopt;
            frameAfter(window_);
        }
        ScoreEditorController* editor = page->editor();
        editor->setHearWhileEditing(hear);
        const QString text = (++keys_ % 2) ? QStringLiteral("d") : QStringLiteral("dr");
        return frameAfter(window_, [&] { editor->setText(SolfaCursor{0, 0, 0, 0, std::nullopt}, text); });
    }

    std::optional<Clock::duration> idle()
    {
        if (!ensureOpen(anthem_))
            return std::nullopt;
        return frameAfter(window_);
    }

    // The floor of "key projected": the output window and then the main window redrawn with nothing changed.
    std::optional<Clock::duration> idleProjected()
    {
        if (!key(true))
            return std::nullopt;
        QQuickWindow* output = outputWindow();
        if (!output)
            return std::nullopt;
        std::optional<Clock::time_point> swapped;
        const QMetaObject::Connection seen = QObject::connect(output, &QQuickWindow::frameSwapped, output,
                                                              [&] { swapped = Clock::now(); });
        const Clock::time_point from = Clock::now();
        output->update();
        const bool drawn = waitFor([&] { return swapped.has_value(); }, 5000);
        QObject::disconnect(seen);
        const std::optional<Clock::duration> main = frameAfter(window_);
        if (!drawn || !main)
            return std::nullopt;
        return (*swapped - from) + *main;
    }

    ~EditorPageWindow()
    {
        if (projection_)
            projection_->clearScore();
        projection_.reset();
    }

    QString hymn_;
    QString anthem_;

private:
    Router* router() const { return application_->shell()->router(); }
    app::ScoreEditorPageModel* currentPage() const
    {
        QQuickItem* view = findNamed(window_->contentItem(), QStringLiteral("scoreEditorView"));
        return view ? qobject_cast<app::ScoreEditorPageModel*>(view->property("page").value<QObject*>()) : nullptr;
    }
    bool firstSystemShown(const QString& id) const
    {
        app::ScoreEditorPageModel* page = currentPage();
        if (!page || page->scoreId() != id || !page->found())
            return false;
        QQuickItem* list = findNamed(window_->contentItem(), QStringLiteral("verticalSheet"));
        if (!list || !list->isVisible())
            return false;
        QQuickItem* block = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, block), Q_ARG(int, 0));
        return block != nullptr;
    }
    bool ensureOpen(const QString& id)
    {
        if (firstSystemShown(id))
            return true;
        router()->go(Routes::scoreEditor(id));
        return waitFor([&] { return firstSystemShown(id); }, 30000);
    }
    QQuickWindow* outputWindow() const
    {
        for (const app::WindowInfo& info : app::MultiWindow::instance().windows()) {
            app::WindowController* w = app::MultiWindow::instance().window(info.id);
            if (w && w->window() && w->window() != window_ && w->window()->isVisible())
                return w->window();
        }
        return nullptr;
    }
    bool outputShown() const { return outputWindow() != nullptr; }

    std::shared_ptr<ProjectionController> projection_;
    int keys_ = 0;
};

bench::SharedWindow<EditorPageWindow> current;

void measure(benchmark::State& state, const std::function<std::optional<Clock::duration>(EditorPageWindow&)>& step)
{
    bench::timeSteps(state, current, step, "the main window did not come up", "no frame within 10 s");
}

const bool registered = [] {
    const std::pair<const char*, std::function<std::optional<Clock::duration>(EditorPageWindow&)>> steps[] = {
        {"route/hymn", [](EditorPageWindow& w) { return w.route(w.hymn_); }},
        {"route/anthem", [](EditorPageWindow& w) { return w.route(w.anthem_); }},
        {"key", [](EditorPageWindow& w) { return w.key(false); }},
        {"key heard", [](EditorPageWindow& w) { return w.key(false, true); }},
        {"key projected", [](EditorPageWindow& w) { return w.key(true); }},
        {"idle", [](EditorPageWindow& w) { return w.idle(); }},
        {"idle projected", [](EditorPageWindow& w) { return w.idleProjected(); }},
    };
    for (const auto& [name, step] : steps)
        benchmark::RegisterBenchmark(name, measure, step)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(30)
            ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.release(); }});
}
