// The scores page of the real main window over a repertoire of 3,000 stored scores. "route" is the time from the
// navigation to "/partitions" to the first frame that shows its tiles (goal: median 300 ms); "search" the time from
// the end of the search pause (the virtual timer's 180 ms) to the frame that shows the new results (goal: median
// 40 ms, worst 80 ms), each repetition another query; "page" one page change at 100 scores a page, from the
// pager's command to the frame on screen (goal 30 ms); "idle" a frame that changes nothing, the floor the others
// stand on. Run it by hand on a virtual display, in the GUI thread's render loop:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   QT_QUICK_CONTROLS_STYLE=Basic xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_score_list_page
// (one command line).
#include "app/app/la_sorel_app.h"
#include "app/controllers/scores/scores_page_model.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/io/atomic_file.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/session/profile_host.h"
#include "tests/support/virtual_timer.h"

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

const char* const kWords[] = {"Gloire", "Louange", "Noël", "Grâce", "Paix", "Lumière", "Jésus", "Berger",
                              "Sion", "Alléluia", "Hosanna", "Esprit", "Croix", "Agneau", "Roi", "Ciel"};
const char* const kKeys[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
const char* const kTimes[] = {"4/4", "3/4", "6/8", "2/4", "12/8"};
const char* const kLanguages[] = {"Français", "Lingala", "Swahili", "Kikongo", "Anglais"};
const char* const kTypes[] = {"Chœur mixte", "Solo", "Duo", "Chœur d'hommes"};
const char* const kQueries[] = {"gloire", "noel 1", "paix", "grace 2", "jesus berger", "sion", "12", "agneau roi"};

std::shared_ptr<SolfaDoc> benchScore(int n)
{
    std::shared_ptr<SolfaDoc> doc = SolfaDoc::empty(
        QStringLiteral("%1 et %2 %3").arg(QString::fromUtf8(kWords[n % 16]), QString::fromUtf8(kWords[n / 16 % 16])).arg(n),
        QString::fromLatin1(kTimes[n % 5]), 4);
    doc->number = QString::number(n + 1);
    doc->key = QString::fromLatin1(kKeys[n % 12]);
    doc->language = QString::fromUtf8(kLanguages[n % 5]);
    doc->hymnType = QString::fromUtf8(kTypes[n % 4]);
    doc->author = QStringLiteral("Auteur %1").arg(n % 40);
    doc->themes = {ScoresController::builtInThemes()[n % ScoresController::builtInThemes().size()]};
    return doc;
}

class ScoreListWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        if (!startMainWindow())
            return false;
        const std::shared_ptr<ScoresController> scores
            = application_->profileHost()->scope()->read(scoresControllerProvider());
        for (int n = 0; n < 3000; ++n)
            scores->add(benchScore(n));
        FileWriteChain::waitForAll();
        if (!showPage())
            return failed("the scores page did not come up");
        return true;
    }

    // Away to the welcome page, then the time back to the first frame of the scores page with its tiles.
    std::optional<Clock::duration> route()
    {
        router()->go(QStringLiteral("/bienvenue"));
        if (!waitFor([&] { return !findNamed(window_->contentItem(), QStringLiteral("scoresView")); }, 10000)
            || !frameAfter(window_))
            return std::nullopt;
        const auto took = timeTo([&] { router()->go(QStringLiteral("/partitions")); }, [&] { return tilesShown(); });
        page_ = currentPage();
        if (page_)
            page_->setTypingTimer(std::make_unique<test::VirtualTimer>(clock_));
        return took;
    }

    // The next query typed, then the time from the end of its pause to the frame with its results.
    std::optional<Clock::duration> search()
    {
        const QString query = QString::fromUtf8(kQueries[queries_++ % std::size(kQueries)]);
        page_->typed(query);
        return timeTo([&] { clock_->advance(180); },
                      [&] { return page_->filters().query == query && (tilesShown() || noResult()); });
    }

    // One page further at 100 scores a page (back to the first after the last).
    std::optional<Clock::duration> turnPage()
    {
        if (page_->pageSize() != 100 || !page_->filters().query.isEmpty()) {
            page_->clearSearch();
            page_->setPageSize(100);
            frameAfter(window_);
        }
        const int next = (page_->page() + 1) % page_->pageCount();
        const QString first = page_->catalog().page(next, 100).front()->id;
        return timeTo([&] { page_->goTo(next); }, [&] { return tilesShown() && firstTileId() == first; });
    }

    std::optional<Clock::duration> idle() { return frameAfter(window_); }

    ~ScoreListWindow() { page_ = nullptr; }

private:
    Router* router() const { return application_->shell()->router(); }
    app::ScoresPageModel* currentPage() const
    {
        QQuickItem* view = findNamed(window_->contentItem(), QStringLiteral("scoresView"));
        return view ? qobject_cast<app::ScoresPageModel*>(view->property("page").value<QObject*>()) : nullptr;
    }
    bool showPage()
    {
        router()->go(QStringLiteral("/partitions"));
        if (!waitFor([&] { return tilesShown(); }, 30000))
            return false;
        page_ = currentPage();
        if (page_)
            page_->setTypingTimer(std::make_unique<test::VirtualTimer>(clock_));
        return page_ != nullptr;
    }
    QQuickItem* firstTile() const
    {
        QQuickItem* list = findNamed(window_->contentItem(), QStringLiteral("scoreList"));
        if (!list || !list->isVisible())
            return nullptr;
        QQuickItem* tile = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile), Q_ARG(int, 0));
        return tile;
    }
    bool tilesShown() const { return firstTile() != nullptr; }
    QString firstTileId() const
    {
        QQuickItem* tile = firstTile();
        return tile ? tile->property("scoreId").toString() : QString();
    }
    bool noResult() const
    {
        QQuickItem* none = findNamed(window_->contentItem(), QStringLiteral("noScoreResult"));
        return none && none->isVisible();
    }

    app::ScoresPageModel* page_ = nullptr;
    std::shared_ptr<test::VirtualTimer::Clock> clock_ = std::make_shared<test::VirtualTimer::Clock>();
    std::size_t queries_ = 0;
};

bench::SharedWindow<ScoreListWindow> current;

void measure(benchmark::State& state, std::optional<Clock::duration> (ScoreListWindow::*step)())
{
    bench::timeSteps(state, current, [step](ScoreListWindow& window) { return (window.*step)(); },
                     "the scores page did not come up", "no frame within 10 s");
}

const bool registered = [] {
    const std::pair<const char*, std::optional<Clock::duration> (ScoreListWindow::*)()> steps[] = {
        {"route", &ScoreListWindow::route},
        {"search", &ScoreListWindow::search},
        {"page", &ScoreListWindow::turnPage},
        {"idle", &ScoreListWindow::idle},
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
