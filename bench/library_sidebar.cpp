// The library sidebar of the real main window over one speaker's 1,500 messages: a value chosen in the open year
// panel, timed from the tap's command to the frame that shows the narrowed list and its count (goal 50 ms median,
// 100 ms worst). Each repetition is one choice, alternating between two years.
// Run it by hand on a virtual display, in the GUI thread's render loop:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   QT_QUICK_CONTROLS_STYLE=Basic xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_library_sidebar
// (one command line).
#include "app/app/la_sorel_app.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/json/json.h"
#include "core/services/reader/content_repository.h"
#include "core/session/shell_providers.h"
#include "core/session/profile_host.h"
#include "core/session/profile_session.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

const char* const kWords[] = {"foi", "grâce", "parole", "lumière", "église", "prière", "amour", "vérité",
                              "chemin", "espérance", "promesse", "esprit", "royaume", "semence", "vie", "paix"};
const char* const kCities[] = {"Kinshasa", "Lubumbashi", "Abidjan", "Douala", "Genève", "Bruxelles", "Paris", "Lomé"};

// 1,500 sermons of one speaker over 19 years, with places, series and durations.
QByteArray benchPackage()
{
    Json messages = Json::array();
    for (int n = 0; n < 1500; ++n) {
        const std::string title = std::string(kWords[n % 16]) + " et " + kWords[n / 16 % 16] + " " + std::to_string(n);
        Json message = {{"id", "M" + std::to_string(n)},
                        {"title", title},
                        {"dateCode", std::to_string(47 + n % 19) + "-" + std::to_string(1000 + n % 9000)},
                        {"durationMs", 600'000 + (n * 7919) % 5'400'000},
                        {"seriesId", "S" + std::to_string(n % 40)},
                        {"speaker", {{"name", "Alain"}}},
                        {"location", {{"city", kCities[n % 8]}, {"country", "RD Congo"}}}};
        message["paragraphs"] = Json::array({Json{{"number", 1}, {"sentences", Json::array({Json{{"id", 1}, {"text", title}}})}}});
        messages.push_back(std::move(message));
    }
    return json::dump(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "sermons"},
                           {"messages", std::move(messages)}});
}

class LibraryWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        if (!startMainWindow())
            return false;
        benchAwait(application_->profileHost()->scope()->read(contentRepositoryProvider())->importBytes(benchPackage()));
        // Started again on that folder: the library reads its list from the start.
        stop();
        if (!startMainWindow())
            return false;
        application_->shell()->router()->go(QStringLiteral("/"));
        if (!waitFor([&] { return findNamed(window_->contentItem(), QStringLiteral("libraryMessage:0")); }, 60000))
            return failed("the library list did not come up");
        QQuickItem* sidebar = findNamed(window_->contentItem(), QStringLiteral("librarySidebar"));
        model_ = sidebar ? sidebar->property("model").value<QObject*>() : nullptr;
        count_ = findNamed(window_->contentItem(), QStringLiteral("libraryCount"));
        return model_ && count_ ? true : failed("no sidebar");
    }

    // The year panel opened, then one of its chips chosen; the time from the choice to its frame.
    std::optional<Clock::duration> chooseYear(const QString& year)
    {
        QMetaObject::invokeMethod(model_, "toggleFilter", Q_ARG(QString, QStringLiteral("year")));
        if (!waitFor([&] { return findNamed(window_->contentItem(), QStringLiteral("filterChip:") + year); }, 5000))
            return std::nullopt;
        int seen = syncs_;
        if (!waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        const QString before = count_->property("text").toString();
        seen = syncs_;
        const Clock::time_point from = Clock::now();
        QMetaObject::invokeMethod(model_, "chooseFilterValue", Q_ARG(QString, year));
        int changed = -1;
        if (!waitFor([&] {
                if (changed < 0 && count_->property("text").toString() != before)
                    changed = syncs_;
                return changed >= 0 && swaps_ > changed;
            }, 5000))
            return std::nullopt;
        return lastSwap_.load() - from;
    }

private:
    void stop()
    {
        model_ = nullptr;
        count_ = nullptr;
        stopMainWindow();
    }

    QObject* model_ = nullptr;
    QQuickItem* count_ = nullptr;
};

bench::SharedWindow<LibraryWindow> current;

void chooseFilterValue(benchmark::State& state)
{
    LibraryWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the library did not come up");
        return;
    }
    bool second = false;
    for (auto _ : state) {
        second = !second;
        const auto took = window->chooseYear(second ? QStringLiteral("1950") : QStringLiteral("1965"));
        if (!took) {
            state.SkipWithError("the chosen year was not drawn within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

BENCHMARK(chooseFilterValue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(40)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.release(); }});
}
