// Annotation work on a real user.db: draining a large sync outbox page by page, and loading the annotations of a
// long, heavily highlighted Bible chapter (Psalm 119: 176 verses, 2,000 highlights) as the chapter pane does.
#include "bench/bench_support.h"
#include "core/controllers/annotations/annotations_controller.h"
#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/models/bibles/bible_json.h"
#include "core/services/bibles/bible_books.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/database/app_databases.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

// Opens the user database inside the given temporary folder and blocks until the connection is
// ready. The folder must outlive the connection, so the callers declare the QTemporaryDir first
// and it is destroyed last.
std::shared_ptr<SqliteConnection> openUser(const QTemporaryDir& dir)
{
    auto opened = AppDatabases::openUser(dir.path());
    opened.waitForFinished();
    return opened.result();
}

// A Bible of 10 books of 20 chapters of 30 verses.
QByteArray bibleBytes()
{
    // Builds 6,000 verses in nested arrays. Book IDs 1 to 10 and chapters of 30 verses are what
    // AnnotationsPage10000Highlights relies on when it computes its chapter ids and verse numbers.
    Json books = Json::array();
    for (int b = 1; b <= 10; ++b) {
        Json chapters = Json::array();
        for (int c = 1; c <= 20; ++c) {
            Json verses = Json::array();
            for (int v = 1; v <= 30; ++v)
                verses.push_back(Json{{"Text", "Et la parole dit la lumière du jour " + std::to_string(v)}});
            chapters.push_back(Json{{"Verses", verses}});
        }
        books.push_back(Json{{"ID", b}, {"Abbreviation", bibleBookRow(b).abbreviation},
                             {"Text", bibleBookRow(b).frenchName}, {"Chapters", chapters}});
    }
    return bible_json::encode(Json{{"Abbreviation", "LSG"}, {"Language", "fr"}, {"Text", "Bible d'essai"},
                                   {"Testaments", Json::array({Json{{"Books", books}}})}});
}

// Writes all rows in one transaction, so that thousands of inserts cost one commit instead of one
// each. The rows are moved into the task, and the wait at the end means a caller can read them
// back as soon as this returns.
void insertRows(SqliteConnection& db, const QString& sql, std::vector<std::vector<SqlValue>> rows)
{
    db.run([sql, rows = std::move(rows)](SqliteDb& sqlDb) {
          sqlDb.execScript(QStringLiteral("BEGIN"));
          sqlDb.execBatch(sql, rows);
          sqlDb.execScript(QStringLiteral("COMMIT"));
      }).waitForFinished();
}

// Measures only the drain. Each iteration empties the outbox, so the 20,000 entries are put back
// with the timer paused, under the same ids e0 to e19999.
void OutboxDrain20000(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto db = openUser(dir);
    const AnnotationRepository repository(db);
    // A fixed UTC start, plus i milliseconds per note, gives each entry its own time whatever the
    // machine's clock or zone: note 1500 is dated 00:00:01.500.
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
        // The next page is requested only after the current one is marked as sent. The loop ends
        // on an empty page, so it depends on markSent taking entries out of what pendingEntries
        // returns; waiting for it keeps a page from being read twice.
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

// Fills the chapter once, outside the measured loop, then times a fresh controller loading it in
// each iteration.
void Psalm119With2000Highlights(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto db = openUser(dir);
    const auto repository = std::make_shared<AnnotationRepository>(db);
    // The categories must exist before they are read: the rows below pick one with a modulo by
    // their count, which an empty list would make a division by zero.
    repository->ensureDefaults().waitForFinished();
    const auto categories = repository->categories().result();
    const QString chapter = bibleChapterId(QStringLiteral("lsg"), 19, 119);
    std::vector<std::vector<SqlValue>> rows;
    for (int i = 0; i < 2000; ++i) {
        // Starts stay within 1 to 170, so the three verses end at 172 at most, inside the psalm's
        // 176. For i = 100, 1300 % 170 is 110, which highlights verses 111, 112 and 113. As 13 and
        // 170 share no factor, every start is used before one repeats.
        const int first = 1 + (i * 13) % 170;
        rows.push_back({QStringLiteral("h%1").arg(i), chapter, sentenceIdsText({first, first + 1, first + 2}),
                        categories[size_t(i) % categories.size()].guid, QStringLiteral("2026-01-01T00:00:00.000Z")});
    }
    insertRows(*db,
               QStringLiteral(R"(INSERT INTO "LigneSurligne_des_contenus" ("GUID", "IDMessage", "NumPhrases",
  "GUIDCategorie_Surligne", "Date_Surligne") VALUES (?, ?, ?, ?, ?))"),
               std::move(rows));
    // Adds 22 notes, on verses 1, 9, 17 and so on up to 169.
    for (int verse = 1; verse <= 176; verse += 8)
        repository->saveNote(std::nullopt, chapter, verse, QStringLiteral("Méditation")).waitForFinished();

    for (auto _ : state) {
        BibleAnnotationsController controller(repository, chapter);
        bool done = false;
        // Connected before build() is called, so that a state published during the call itself is
        // not missed. The first change ends the wait.
        QObject::connect(&controller, &StateNotifierBase::stateChanged, [&] { done = true; });
        auto building = controller.build();
        // The event loop has to turn here, since results from other threads are delivered to this
        // one through it.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        benchmark::DoNotOptimize(controller.current().colors.size());
    }
}
BENCHMARK(Psalm119With2000Highlights)->Unit(benchmark::kMillisecond);

// The annotations page's state from 10,000 highlights and 3,000 notes spread over 200 chapters of an installed
// Bible: the Bible's records are read once per build, each chapter once.
void AnnotationsPage10000Highlights(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto db = openUser(dir);
    const auto repository = std::make_shared<AnnotationRepository>(db);
    repository->ensureDefaults().waitForFinished();
    const auto categories = repository->categories().result();
    auto bibles = std::make_shared<BibleRepository>(dir.filePath(QStringLiteral("bibles")));
    // Imported under the id "lsg", the same one chapterOf uses, and awaited so that the Bible is
    // in place before a controller looks up its chapters.
    benchAwait(bibles->importBytes(bibleBytes(), QStringLiteral("lsg")));
    // Maps i to one of 200 chapters, 20 per book: i = 47 gives book 3, chapter 8. The 10,000
    // highlights thus come to 50 per chapter and the 3,000 notes to 15.
    auto chapterOf = [](int i) { return bibleChapterId(QStringLiteral("lsg"), 1 + (i % 200) / 20, 1 + i % 20); };
    std::vector<std::vector<SqlValue>> highlights;
    for (int i = 0; i < 10000; ++i) {
        // Starts run from 1 to 25, so the second verse is at most 26 of the chapter's 30. Because
        // 25 divides 200, the highlights of one chapter all fall on the same two verses.
        const int first = 1 + (i * 7) % 25;
        // The seconds are padded to two digits to keep the timestamp well formed: i = 67 gives 07.
        highlights.push_back({QStringLiteral("h%1").arg(i), chapterOf(i), sentenceIdsText({first, first + 1}),
                              categories[size_t(i) % categories.size()].guid,
                              QStringLiteral("2026-01-01T00:00:%1.000Z").arg(i % 60, 2, 10, QChar(u'0'))});
    }
    insertRows(*db,
               QStringLiteral(R"(INSERT INTO "LigneSurligne_des_contenus" ("GUID", "IDMessage", "NumPhrases",
  "GUIDCategorie_Surligne", "Date_Surligne") VALUES (?, ?, ?, ?, ?))"),
               std::move(highlights));
    for (int i = 0; i < 3000; ++i)
        repository->saveNote(std::nullopt, chapterOf(i), 1 + i % 25, QStringLiteral("Note %1").arg(i)).waitForFinished();

    for (auto _ : state) {
        AnnotationsController controller(repository, nullptr, bibles);
        // build() yields no value, so it is wrapped in a coroutine that returns one for
        // benchAwait. The lambda captures by reference, which holds because it lives until the end
        // of this full expression, after the wait.
        benchAwait([&]() -> QCoro::Task<bool> {
            co_await controller.build();
            co_return true;
        }());
        benchmark::DoNotOptimize(controller.state().value->highlights.size());
    }
}
BENCHMARK(AnnotationsPage10000Highlights)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the benchmarks run, as they depend on its event
    // loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
