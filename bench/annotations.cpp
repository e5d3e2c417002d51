// Annotation work on a real user.db: draining a large sync outbox page by page, and loading the annotations of a
// long, heavily highlighted Bible chapter (Psalm 119: 176 verses, 2,000 highlights) as the chapter pane does.
#include "core/controllers/bible_annotations_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/database/app_databases.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

std::shared_ptr<SqliteConnection> openUser(const QTemporaryDir& dir)
{
    auto opened = AppDatabases::openUser(dir.path());
    opened.waitForFinished();
    return opened.result();
}

void insertRows(SqliteConnection& db, const QString& sql, std::vector<std::vector<SqlValue>> rows)
{
    db.run([sql, rows = std::move(rows)](SqliteDb& sqlDb) {
          sqlDb.execScript(QStringLiteral("BEGIN"));
          sqlDb.execBatch(sql, rows);
          sqlDb.execScript(QStringLiteral("COMMIT"));
      }).waitForFinished();
}

void OutboxDrain20000(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto db = openUser(dir);
    const AnnotationRepository repository(db);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::vector<SqlValue>> rows;
        for (int i = 0; i < 20000; ++i) {
            const Note note{QStringLiteral("n%1").arg(i), QStringLiteral("fr:m%1").arg(i % 300), i % 40,
                            QStringLiteral("Note %1").arg(i), start.addMSecs(i), false};
            rows.push_back({QStringLiteral("e%1").arg(i), QStringLiteral("note"), note.guid,
                            QString::fromUtf8(json::dump(note.toJson())), annotationTimeText(note.updatedAt)});
        }
        insertRows(*db, QStringLiteral("INSERT INTO outbox VALUES (?, ?, ?, ?, ?)"), std::move(rows));
        state.ResumeTiming();

        int drained = 0;
        for (auto page = repository.pendingEntries().result(); !page.empty(); page = repository.pendingEntries().result()) {
            QStringList ids;
            for (const JournalEntry& entry : page)
                ids << entry.clientEntryId;
            drained += int(ids.size());
            repository.markSent(ids).waitForFinished();
        }
        benchmark::DoNotOptimize(drained);
    }
}
BENCHMARK(OutboxDrain20000)->Unit(benchmark::kMillisecond);

void Psalm119With2000Highlights(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto db = openUser(dir);
    const auto repository = std::make_shared<AnnotationRepository>(db);
    repository->ensureDefaults().waitForFinished();
    const auto categories = repository->categories().result();
    const QString chapter = bibleChapterId(QStringLiteral("lsg"), 19, 119);
    std::vector<std::vector<SqlValue>> rows;
    for (int i = 0; i < 2000; ++i) {
        const int first = 1 + (i * 13) % 170;
        rows.push_back({QStringLiteral("h%1").arg(i), chapter, sentenceIdsText({first, first + 1, first + 2}),
                        categories[size_t(i) % categories.size()].guid, QStringLiteral("2026-01-01T00:00:00.000Z")});
    }
    insertRows(*db,
               QStringLiteral(R"(INSERT INTO "LigneSurligne_des_contenus" ("GUID", "IDMessage", "NumPhrases",
  "GUIDCategorie_Surligne", "Date_Surligne") VALUES (?, ?, ?, ?, ?))"),
               std::move(rows));
    for (int verse = 1; verse <= 176; verse += 8)
        repository->saveNote(std::nullopt, chapter, verse, QStringLiteral("Méditation")).waitForFinished();

    for (auto _ : state) {
        BibleAnnotationsController controller(repository, chapter);
        bool done = false;
        QObject::connect(&controller, &StateNotifierBase::stateChanged, [&] { done = true; });
        auto building = controller.build();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        benchmark::DoNotOptimize(controller.current().colors.size());
    }
}
BENCHMARK(Psalm119With2000Highlights)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
