// The library sidebar's list over one category of 1,500 messages per speaker: one more typed letter (words and
// filters applied in memory, no query; goal 5 ms median, 10 ms worst) and a switch to another speaker (the listing
// query included; goal 50 ms median, 100 ms worst). Each step is timed from the command to the published state;
// "median_ms" and "worst_ms" are over the run's steps.
#include "core/controllers/library/category_controller.h"
#include "core/controllers/library/library_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/json/json.h"
#include "core/services/database/app_databases.h"
#include "core/services/library/category_repository.h"
#include "core/services/library/speaker_repository.h"
#include "core/services/reader/content_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace sorel;

namespace {

const char* const kTitleWords[] = {"foi", "grâce", "parole", "lumière", "église", "prière", "amour", "vérité",
                                   "chemin", "espérance", "promesse", "esprit", "royaume", "semence", "vie", "paix"};
const char* const kCities[] = {"Kinshasa", "Lubumbashi", "Abidjan", "Douala", "Genève", "Bruxelles", "Paris", "Lomé"};
const char* const kCountries[] = {"RD Congo", "Côte d'Ivoire", "Cameroun", "Suisse", "Belgique", "France", "Togo"};

// One content database with two speakers of 1,500 sermons each in "sermons", built once per run.
struct Library {
    QTemporaryDir dir;
    AppDatabases databases;
    std::shared_ptr<LibraryNavController> nav = std::make_shared<LibraryNavController>(nullptr);
    std::unique_ptr<LibraryController> controller;

    Library()
    {
        databases = await(AppDatabases::open(dir.path(), dir.path()));
        Json messages = Json::array();
        for (int speaker = 0; speaker < 2; ++speaker)
            for (int m = 0; m < 1500; ++m) {
                const int n = speaker * 1500 + m;
                const std::string title = std::string(kTitleWords[n % 16]) + " et " + kTitleWords[n / 16 % 16] + " "
                                          + std::to_string(n);
                Json message = {{"id", "M" + std::to_string(n)},
                                {"title", title},
                                {"dateCode", std::to_string(47 + n % 19) + "-" + std::to_string(1000 + n % 9000)},
                                {"durationMs", 600'000 + (n * 7919) % 5'400'000},
                                {"seriesId", "S" + std::to_string(n % 40)},
                                {"speaker", {{"name", speaker == 0 ? "Alain" : "Bernard"}}},
                                {"location", {{"city", kCities[n % 8]}, {"country", kCountries[n % 7]}}}};
                const Json sentence = {{"id", 1}, {"text", title}};
                message["paragraphs"] = Json::array({Json{{"number", 1}, {"sentences", Json::array({sentence})}}});
                messages.push_back(std::move(message));
            }
        Json package = {{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "sermons"},
                        {"messages", std::move(messages)}};
        ContentRepository repository(databases.content());
        await(repository.importBytes(json::dump(package)));

        LibrarySources sources;
        sources.nav = nav;
        sources.repository = std::make_shared<ContentRepository>(databases.content());
        sources.categories = std::make_shared<CategoryController>(
            std::make_shared<CategoryRepository>(databases.content()), nullptr, nullptr);
        sources.speakers = std::make_shared<SpeakerController>(std::make_shared<SpeakerRepository>(databases.content()), nullptr);
        controller = std::make_unique<LibraryController>(std::move(sources));
        nav->selectSpeaker(QStringLiteral("Alain"), QStringLiteral("sermons"));
        settle();
    }

    template <typename T>
    static T await(QCoro::Task<T>&& task)
    {
        std::optional<T> result;
        auto body = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
        QCoro::Task<> running = body();
        while (!result)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return std::move(*result);
    }
    void settle()
    {
        while (controller->state().status == LibraryLoad::Status::loading)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

// Made at the first benchmark and gone before the application object.
std::unique_ptr<Library> shared;

Library& library()
{
    if (!shared)
        shared = std::make_unique<Library>();
    return *shared;
}

void report(benchmark::State& state, std::vector<double> steps)
{
    std::sort(steps.begin(), steps.end());
    state.counters["median_ms"] = steps[steps.size() / 2];
    state.counters["worst_ms"] = steps.back();
}

void BM_TypedLetter(benchmark::State& state)
{
    Library& lib = library();
    lib.nav->selectSpeaker(QStringLiteral("Alain"), QStringLiteral("sermons"));
    lib.settle();
    lib.nav->setFilter(LibraryFilter::year, std::nullopt);
    const QString typed = QStringLiteral("église paix");
    std::vector<double> steps;
    int letters = 0;
    for (auto _ : state) {
        // Types the words one letter at a time, then starts again.
        letters = letters % typed.size() + 1;
        QElapsedTimer timer;
        timer.start();
        lib.nav->setText(typed.left(letters));
        benchmark::DoNotOptimize(lib.controller->state().library->messages.size());
        steps.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, std::move(steps));
}
BENCHMARK(BM_TypedLetter)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SpeakerSwitch(benchmark::State& state)
{
    Library& lib = library();
    std::vector<double> steps;
    bool second = false;
    for (auto _ : state) {
        second = !second;
        QElapsedTimer timer;
        timer.start();
        lib.nav->selectSpeaker(second ? QStringLiteral("Bernard") : QStringLiteral("Alain"));
        lib.settle();
        steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (lib.controller->state().library->allMessages.size() != 1500)
            state.SkipWithError("liste incomplète");
    }
    report(state, std::move(steps));
}
BENCHMARK(BM_SpeakerSwitch)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
