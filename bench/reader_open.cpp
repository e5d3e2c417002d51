// What the reader of the real main window costs on a message of 6,000 sentences in 700 paragraphs, every seventh
// sentence highlighted:
// - openReader: from the route "/lecture/<id>" (coming from the library's "/", the message read anew) to the swap
//   of the first frame that shows its paragraphs with their highlights (looked at as each frame is about to be
//   drawn, never between frames, where a walk through the items would take the window's own time);
// - sentenceChange: from a new current sentence of the player (followed by the reader) to the frame on screen;
// - redraw: the same reader asked for a frame with nothing changed, to the swap: what the renderer alone costs;
// - printed at the end: the median sentence change less the median redraw, the reader's own share of a change.
// Each repetition is one opening or one frame; the aggregates give the median and p90 (the worst shows in max).
// Before the frame of a sentenceChange or redraw repetition, the reader and its player are opened anew and their
// own frames drawn until the window asks for no more.
// Run it by hand on a virtual display, in the GUI thread's render loop:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   QT_QUICK_CONTROLS_STYLE=Basic xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_reader_open
// (one command line).
#include "app/app/la_sorel_app.h"
#include "app/controllers/reader/reader_page_model.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/controllers/audio/player_controller.h"
#include "core/controllers/reader/reader_controller.h"
#include "core/json/json.h"
#include "core/models/annotations/annotation.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/database/sqlite_connection.h"
#include "core/services/reader/content_repository.h"
#include "core/session/audio_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_host.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

constexpr int kParagraphs = 700;
constexpr int kSentences = 6000;
const QString kMessage = QStringLiteral("fr:65-1127");

QByteArray benchPackage()
{
    Json paragraphs = Json::array();
    int id = 1;
    for (int p = 1; p <= kParagraphs; ++p) {
        // 6,000 sentences over 700 paragraphs: eight or nine each.
        const int count = kSentences * p / kParagraphs - kSentences * (p - 1) / kParagraphs;
        Json sentences = Json::array();
        for (int n = 0; n < count; ++n, ++id)
            sentences.push_back(Json{{"id", id},
                                     {"text", "Et il leur dit : ceci est la phrase " + std::to_string(id) +
                                                  ", qui parle de la <i>foi</i> et de l'espérance."},
                                     {"startMs", id * 2000}});
        paragraphs.push_back(Json{{"number", p}, {"sentences", sentences}});
    }
    Json message = {{"id", "65-1127"}, {"title", "Essai de lecture"}, {"dateCode", "65-1127"},
                    {"durationMs", (kSentences + 2) * 2000}, {"paragraphs", paragraphs}};
    return json::dump(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "sermons"},
                           {"messages", Json::array({message})}});
}

// Runs the event loop until a task without a result ends.
void awaitTask(QCoro::Task<> task)
{
    bool done = false;
    // The closure is named: a coroutine reads its captures from it while it runs.
    auto body = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    };
    QCoro::Task<> waiting = body();
    waitFor([&] { return done; }, 20000);
}

class ReaderWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        if (!startMainWindow())
            return false;
        // What a frame shows is looked at once per frame, once its items are polished and before they are drawn,
        // so that looking costs the window nothing between frames.
        QObject::connect(window_, &QQuickWindow::afterAnimating, [this] {
            if (watching_ && shownFrame_ < 0 && shows())
                shownFrame_ = syncs_ + 1;
        });
        scope_ = application_->profileHost()->scope();
        benchAwait(scope_->read(contentRepositoryProvider())->importBytes(benchPackage()));
        if (!addHighlights())
            return failed("the highlights were not written");
        return true;
    }

    // The reader opened from "/", the message read anew; the time to its first frame.
    std::optional<Clock::duration> openReader()
    {
        if (!leave())
            return std::nullopt;
        scope_->invalidate(readerControllerProvider()(kMessage).name());
        shownFrame_ = -1;
        watching_ = true;
        const Clock::time_point from = Clock::now();
        application_->shell()->router()->go(Routes::reader(kMessage));
        const bool drawn = waitFor([&] { return shownFrame_ >= 0 && swaps_ >= shownFrame_; }, 20000);
        watching_ = false;
        if (!drawn)
            return std::nullopt;
        return lastSwap_.load() - from;
    }

    bool leave()
    {
        application_->shell()->router()->go(QStringLiteral("/"));
        list_ = nullptr;
        return waitFor([&] { return !findNamed(window_->contentItem(), QStringLiteral("readerView")); }, 20000);
    }

    // The player on the message, the reader following it.
    bool listen()
    {
        if (!openReader())
            return false;
        player_ = scope_->read(playerControllerProvider());
        awaitTask(player_->open(scope_->read(readerControllerProvider()(kMessage))->state().value->message));
        return settle();
    }

    // The frames that what came before asks for (the player's bar shown, the list laid out again around it, a
    // scroll to the current sentence) drawn, until the window has asked for none for 100 ms: the frames timed
    // after it show only their own change.
    bool settle()
    {
        const int seen = syncs_;
        window_->update();
        return waitFor(
            [&] { return swaps_ > seen && Clock::now() - lastSwap_.load() > std::chrono::milliseconds(100); }, 20000);
    }

    // The player moved to the sentence after the current one; the time to the frame that shows it.
    std::optional<Clock::duration> nextSentence()
    {
        const std::int64_t now = player_->state().currentSentenceId.value_or(0);
        const std::int64_t next = now >= kSentences ? 1 : now + 1;
        const int seen = syncs_;
        const Clock::time_point from = Clock::now();
        awaitTask(player_->seek(std::chrono::milliseconds(next * 2000 + 300)));
        window_->update();
        if (!waitFor([&] { return player_->state().currentSentenceId == next && swaps_ > seen; }, 5000))
            return std::nullopt;
        return lastSwap_.load() - from;
    }

    // The window drawn again with nothing changed: the part of a frame that is the renderer's alone.
    std::optional<Clock::duration> redraw() { return frameAfter(window_); }

    ~ReaderWindow()
    {
        player_.reset();
    }

private:
    bool addHighlights()
    {
        auto repository = scope_->read(annotationRepositoryProvider());
        repository->ensureDefaults().waitForFinished();
        const auto categories = repository->categories().result();
        if (categories.empty())
            return false;
        std::vector<std::vector<SqlValue>> rows;
        for (int id = 7; id <= kSentences; id += 7)
            rows.push_back({QStringLiteral("h%1").arg(id), kMessage, sentenceIdsText({id}),
                            categories[size_t(id) % categories.size()].guid, QStringLiteral("2026-01-01T00:00:00.000Z")});
        application_->profileHost()->session()->databases().user()->run([rows = std::move(rows)](SqliteDb& db) {
            db.execScript(QStringLiteral("BEGIN"));
            db.execBatch(QStringLiteral(R"(INSERT INTO "LigneSurligne_des_contenus" ("GUID", "IDMessage",
                "NumPhrases", "GUIDCategorie_Surligne", "Date_Surligne") VALUES (?, ?, ?, ?, ?))"),
                         rows);
            db.execScript(QStringLiteral("COMMIT"));
        }).waitForFinished();
        return true;
    }
    // The first row drawn with the highlight of its seventh sentence.
    bool shows()
    {
        if (!list_) {
            QQuickItem* reading = findNamed(window_->contentItem(), QStringLiteral("readerReading"));
            list_ = reading ? reading->property("list").value<QQuickItem*>() : nullptr;
            if (!list_)
                return false;
        }
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(list_, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        return first && first->objectName() == u"paragraph:1" && list_->isVisible();
    }

    ProviderScope* scope_ = nullptr;
    QQuickItem* list_ = nullptr;
    std::shared_ptr<PlayerController> player_;
    // While an opening is timed: the number of the first frame that shows the reader's first row, -1 before.
    bool watching_ = false;
    int shownFrame_ = -1;
};

bench::SharedWindow<ReaderWindow> current;

void openReader(benchmark::State& state)
{
    ReaderWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the main window did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = window->openReader();
        if (!took) {
            state.SkipWithError("the reader was not drawn within 20 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

// The times of the repetitions of each listening benchmark, in milliseconds, for the difference printed at the end.
std::vector<double> changesTaken;
std::vector<double> redrawsTaken;

void printOwnShare()
{
    if (changesTaken.empty() || redrawsTaken.empty())
        return;
    const double changed = benchMedian(changesTaken);
    const double redrawn = benchMedian(redrawsTaken);
    std::printf("sentence change %.1f ms, redraw floor %.1f ms, difference %.1f ms (medians)\n", changed, redrawn,
                changed - redrawn);
}

// One frame a repetition, the player on the message: `frame` brings it on and tells how long until it was shown.
void listeningFrames(benchmark::State& state, std::optional<Clock::duration> (ReaderWindow::*frame)(),
                     std::vector<double>& taken)
{
    ReaderWindow* window = current.get();
    if (!window || !window->listen()) {
        state.SkipWithError("the reader did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = (window->*frame)();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
        taken.push_back(std::chrono::duration<double, std::milli>(*took).count());
    }
}

void sentenceChange(benchmark::State& state)
{
    listeningFrames(state, &ReaderWindow::nextSentence, changesTaken);
}

// The floor of sentenceChange: the same reader, its player on the message, redrawn without a change.
void redraw(benchmark::State& state)
{
    listeningFrames(state, &ReaderWindow::redraw, redrawsTaken);
}

BENCHMARK(openReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(sentenceChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(redraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(100)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] {
                                                            printOwnShare();
                                                            current.release();
                                                        }});
}
