// The search page of the real main window on a content database of 420,000 sentences of made-up French preaching:
// Enter on each query of the search table, timed from the submission to the frame that shows its first hit (goal
// 400 ms median, 600 ms worst, with p90), with the number of paragraphs found ("count"). Each repetition clears the
// page first, so every search runs anew (with the words' counts the search keeps from earlier ones). "redraw" is the floor beside them: the page showing the hits of "dieu", asked for
// a frame with nothing changed, to the swap (what the renderer alone costs).
// Run it by hand on a virtual display, in the GUI thread's render loop:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   QT_QUICK_CONTROLS_STYLE=Basic xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_search_page
// (one command line). The database is built once into the temporary folder.
#include "app/app/la_sorel_app.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/content_fixture.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/controllers/search/search_controller.h"
#include "core/session/profile_host.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"

#include <QDir>
#include <QFile>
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

class SearchWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        // The program opens the copy of the built library as its content database.
        const QString library = bench::frenchLibraryFolder(420000) + QStringLiteral("/content.db");
        QDir(data_.path()).mkpath(QStringLiteral("data"));
        if (!QFile::copy(library, data_.filePath(QStringLiteral("data/content.db"))))
            return failed("the library was not copied");
        if (!startMainWindow())
            return false;
        search_ = application_->profileHost()->scope()->read(searchControllerProvider());
        application_->shell()->router()->go(QStringLiteral("/recherche"));
        if (!waitFor([&] { return findNamed(window_->contentItem(), QStringLiteral("searchIdle")); }, 20000))
            return failed("the search page did not come up");
        view_ = findNamed(window_->contentItem(), QStringLiteral("searchView"));
        return view_ ? true : failed("no search page");
    }

    // The page cleared, then `query` submitted; the time to the frame that shows its first hit.
    std::optional<Clock::duration> search(const QString& query)
    {
        QObject* model = view_->property("model").value<QObject*>();
        QMetaObject::invokeMethod(model, "clear");
        const int cleared = syncs_;
        if (!waitFor([&] {
                QQuickItem* idle = findNamed(window_->contentItem(), QStringLiteral("searchIdle"));
                return idle && idle->isVisible() && swaps_ > cleared;
            }, 5000)) {
            qWarning("the page did not clear");
            return std::nullopt;
        }
        const Clock::time_point from = Clock::now();
        QMetaObject::invokeMethod(view_, "submit", Q_ARG(QVariant, query));
        int drawn = -1;
        if (!waitFor([&] {
                const SearchState& state = search_->state();
                if (drawn < 0 && state.searched && !state.loading && !state.hits.isEmpty()) {
                    QQuickItem* first = findNamed(window_->contentItem(), QStringLiteral("searchHit:0"));
                    if (first && first->isVisible())
                        drawn = syncs_;
                }
                return drawn >= 0 && swaps_ > drawn;
            }, 20000)) {
            const SearchState& state = search_->state();
            qWarning("%lld hits, searched %d, error %s", qlonglong(state.hits.size()), int(state.searched),
                     qPrintable(state.error.value_or(QString())));
            return std::nullopt;
        }
        return lastSwap_.load() - from;
    }
    qint64 total() const { return search_->state().total; }

    // The page's hits on screen redrawn, nothing changed: the time to the swap.
    std::optional<Clock::duration> redraw()
    {
        if (search_->state().query != QStringLiteral("dieu") && !search(QStringLiteral("dieu")))
            return std::nullopt;
        return frameAfter(window_);
    }

    ~SearchWindow()
    {
        search_.reset();
    }

private:
    QQuickItem* view_ = nullptr;
    std::shared_ptr<SearchController> search_;
};

bench::SharedWindow<SearchWindow> current;

// One frame a repetition on the page: `frame` brings it on and tells how long until it was shown; `late` names
// what did not come.
void timeFrames(benchmark::State& state, const std::function<std::optional<Clock::duration>(SearchWindow&)>& frame,
                const char* late)
{
    SearchWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the search page did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = frame(*window);
        if (!took) {
            state.SkipWithError(late);
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

void enterOn(benchmark::State& state, const QString& query)
{
    timeFrames(state, [&](SearchWindow& window) { return window.search(query); },
               "the first hit was not drawn within 20 s");
    if (SearchWindow* window = current.get())
        state.counters["count"] = double(window->total());
}

void redraw(benchmark::State& state)
{
    timeFrames(state, [](SearchWindow& window) { return window.redraw(); }, "no frame within 5 s");
}

const bool registered = [] {
    for (const char* query : bench::kSearchQueries)
        benchmark::RegisterBenchmark(query, enterOn, QString::fromUtf8(query))
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)
            ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("redraw", redraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
        ->Repetitions(30)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.release(); }});
}
