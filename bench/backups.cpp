// The automatic backup of a large profile against the project's server on loopback: 300 agendas, 300 templates
// and 300 looks, 50,000 annotation rows and 2 GB of (sparse) media. The first export is reported once; then each
// iteration is an export after no change, which must make no encode call. Reported: the first export, the median
// and the worst no-change export, the encode calls they made and the longest turn of the user-interface thread.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/backup/backup_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/token_store.h"
#include "core/services/database/app_databases.h"
#include "core/services/media/media_library.h"
#include "core/services/songbooks/bas_codec.h"
#include "server/api_server.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

// A timer that never fires: the benchmark exports on its own.
class IdleTimer : public DelayTimer {
public:
    // The callback is dropped, so whatever the controller schedules never runs and exports come
    // only from the explicit calls below.
    void start(int, std::function<void()>) override {}
    void stop() override {}
    bool active() const override { return false; }
};

// Deterministic rows with distinct GUIDs. Over 50,000 rows each of the 500 messages gets 100
// notes; row 1234, for example, goes to message "fr:m234" and phrase 34. The other two tables are
// present but empty.
Json annotationRows(int count)
{
    Json notes = Json::array();
    for (int i = 0; i < count; ++i)
        notes.push_back(Json{{"GUID", "note-" + std::to_string(i)},
                             {"Notes", "Une note de lecture assez longue pour peser comme une vraie, numéro "
                                           + std::to_string(i)},
                             {"IDMessage", "fr:m" + std::to_string(i % 500)},
                             {"NumPhrase", i % 80},
                             {"DateModif", "2026-01-01 10:00:00"},
                             {"Supprime", 0}});
    return Json{{"Categorie_Surligne", Json::array()}, {"LigneSurligne_des_contenus", Json::array()}, {"MesNotes", notes}};
}

// Sorts its own copy and gives 0 for no values. An even count takes the upper middle value without
// averaging: of ten exports, the sixth smallest.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Gives the export a value to return, because benchAwait keeps its result in an optional, which
// cannot hold void. The controller is taken by reference and must live until the task is done.
QCoro::Task<bool> exported(BackupController& backup)
{
    QFuture<void> done = backup.exportAll();
    co_await done;
    co_return true;
}

void BM_noChangeExport(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the server, the databases and the
    // controller that use its folders.
    QTemporaryDir folder;
    server::ServerOptions options;
    options.dataFolder = folder.filePath(QStringLiteral("serveur"));
    // Port 0 lets the system pick a free port, so the address is asked of the server only once it
    // has started.
    options.port = 0;
    server::ApiServer server(options);
    int encodeCalls = 0;
    // Encode calls are counted from the server's log: a line holding this exact text is one call.
    // If the server's wording changes, the text here must follow, or the count stays at zero and
    // the benchmark seems to pass.
    QObject::connect(&server, &server::ApiServer::logged, [&](const QString& line) {
        if (line.contains(QStringLiteral("Documents .bas encodés")))
            ++encodeCalls;
    });
    if (!server.start()) {
        state.SkipWithError("the server did not start");
        return;
    }

    auto agendas = std::make_shared<AgendaController>(nullptr, nullptr);
    for (const Agenda& agenda : benchAgendas())
        agendas->importAgenda(agenda);
    auto screens = std::make_shared<ScreensController>(nullptr, QStringLiteral("auto"));
    // A copy that gathers the 300 new looks and is handed back in one call after the loop. New
    // looks go to the end, so front() remains the look they are all copied from.
    ScreenSetup setup = screens->state().setup;
    const SlideTemplate model = screens->state().templates.front();
    for (int i = 0; i < 300; ++i) {
        screens->saveTemplate(model.copyWith(QStringLiteral("modele-%1").arg(i), QStringLiteral("Modèle %1").arg(i)));
        Look look = setup.looks.front();
        look.id = QStringLiteral("look-%1").arg(i);
        look.name = QStringLiteral("Look %1").arg(i);
        setup.looks.push_back(look);
    }
    screens->setSetup(setup);

    const AppDatabases databases = benchAwait(AppDatabases::open(folder.filePath(QStringLiteral("data")),
                                                                 folder.filePath(QStringLiteral("data"))));
    auto annotations = std::make_shared<AnnotationRepository>(databases.user());
    // Blocks until the rows are stored, so that the first export already includes them and the
    // later ones find nothing new.
    annotations->importAll(annotationRows(50'000)).waitForFinished();

    const QString medias = folder.filePath(QStringLiteral("medias"));
    auto library = std::make_shared<MediaLibrary>(medias);
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir().mkpath(library->videosFolder());
    for (int i = 0; i < 20; ++i) {
        QFile video(QDir(library->videosFolder()).filePath(QStringLiteral("culte-%1.mp4").arg(i)));
        // Resizing sets the length without writing content, which keeps the files sparse where the
        // file system allows it. Each is 100 × 2^20 = 104,857,600 bytes, and 20 of them make 2,000
        // MiB.
        if (!video.open(QIODevice::WriteOnly) || !video.resize(qint64(100) << 20)) {
            state.SkipWithError("no sparse media");
            return;
        }
    }

    BackupSources sources;
    sources.codec = std::make_shared<ServerBasCodec>(
        std::make_shared<ApiClient>(server.origin(), std::make_shared<SessionTokenStore>()));
    sources.agendas = agendas;
    sources.screens = screens;
    sources.annotations = annotations;
    sources.media = library;
    BackupController backup(folder.filePath(QStringLiteral("Sorel")), sources, std::make_unique<IdleTimer>(),
                            std::make_unique<IdleTimer>());

    QElapsedTimer first;
    first.start();
    benchAwait(exported(backup));
    const double firstMs = double(first.nsecsElapsed()) / 1e6;
    // A failed first export would leave work for the later ones, and they would no longer measure
    // the case without changes.
    if (backup.state().erreur) {
        state.SkipWithError(backup.state().erreur->toStdString().c_str());
        return;
    }

    // Taken after the first export, whose encode calls are expected, so the counter below holds
    // only those of the timed loop.
    const int callsBefore = encodeCalls;
    std::vector<double> exports;
    double longestTurnMs = 0;
    for (auto _ : state) {
        QElapsedTimer one;
        one.start();
        // The same variable is passed each time and benchAwait only ever raises it, so it ends as
        // the longest turn over all iterations. The first export passes none, so its turns are
        // left out.
        benchAwait(exported(backup), &longestTurnMs);
        exports.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    state.counters["first_export_ms"] = firstMs;
    state.counters["files"] = backup.state().files;
    state.counters["median_ms"] = medianOf(exports);
    state.counters["worst_ms"] = exports.empty() ? 0 : *std::max_element(exports.begin(), exports.end());
    state.counters["encode_calls"] = encodeCalls - callsBefore;
    state.counters["longest_turn_ms"] = longestTurnMs;
}
BENCHMARK(BM_noChangeExport)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
