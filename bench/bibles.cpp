// The Bible store on three full-size generated Bibles (66 books, 1,189 chapters, 31,102 verses each): building a
// word index, looking a reference up, word searches across the three Bibles, a suggestion query. The index build
// also reports the longest time the user-interface thread spent in one turn of its event loop ("ui_block_ms").
#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/models/bibles/bible_references.h"
#include "core/services/bibles/bible_books.h"
#include "core/services/bibles/bible_repository.h"

#include "bench/bench_support.h"
#include "bench/core_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <exception>
#include <optional>

using namespace sorel;

namespace {

// About 20 words a verse; "seigneur" in four verses out of five, "zorobabel" in one verse out of 6,000.
QString benchVerse(int bible, int serial)
{
    QString text;
    quint32 state = quint32(serial * 2654435761u + bible * 40503u);
    for (int w = 0; w < 20; ++w) {
        state = state * 1103515245u + 12345u;
        text += QString::fromUtf8(benchWords[(state >> 16) % (sizeof benchWords / sizeof *benchWords)]) + u' ';
    }
    if (serial % 5 != 0)
        text += QStringLiteral("le <b>Seigneur</b> ");
    if (serial % 6000 == 17)
        text += QStringLiteral("Zorobabel [cf. note-3]");
    return text;
}

QByteArray benchBible(int bible)
{
    const int chapters = 1189;
    const int extra = benchVerseTotal - chapters * 26; // the first chapters get 27 verses
    Json testaments = Json::array();
    int chapterSerial = 0;
    int verseSerial = 0;
    for (int t = 0; t < 2; ++t) {
        Json books = Json::array();
        for (int b = t == 0 ? 1 : 40; b <= (t == 0 ? 39 : 66); ++b) {
            Json chapterList = Json::array();
            for (int c = 0; c < benchChapterCounts[b - 1]; ++c) {
                Json verses = Json::array();
                const int count = chapterSerial++ < extra ? 27 : 26;
                for (int v = 0; v < count; ++v)
                    verses.push_back(Json{{"Text", benchVerse(bible, verseSerial++).toStdString()}});
                chapterList.push_back(Json{{"Verses", verses}});
            }
            books.push_back(Json{{"ID", b}, {"Abbreviation", bibleBookRow(b).abbreviation},
                                 {"Text", bibleBookRow(b).frenchName}, {"Chapters", chapterList}});
        }
        testaments.push_back(Json{{"Books", books}});
    }
    return bible_json::encode(Json{{"Text", "Bible de mesure"}, {"Testaments", testaments}});
}

struct BenchLibrary {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("bibles"));
    std::unique_ptr<BibleRepository> bibles = std::make_unique<BibleRepository>(folder);
    QStringList codes{QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")};

    BenchLibrary()
    {
        for (int i = 0; i < 3; ++i)
            benchAwait(bibles->importBytes(benchBible(i), codes[i]));
        for (const QString& code : codes) // parsed and indexed once, as after the first search of a session
            benchAwait(bibles->search(code, QStringLiteral("seigneur"), std::nullopt));
    }
};

BenchLibrary& benchLibrary()
{
    static BenchLibrary library;
    return library;
}

void BM_IndexBuild(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        library.bibles = std::make_unique<BibleRepository>(library.folder);
        benchAwait(library.bibles->books(QStringLiteral("b1"))); // the parse is not part of the build
        // A new modification time makes the stored index outdated.
        QFile text(library.folder + QStringLiteral("/b1.json"));
        text.open(QIODevice::ReadWrite);
        text.setFileTime(QDateTime::currentDateTime().addSecs(state.iterations() + 1), QFileDevice::FileModificationTime);
        text.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(benchAwait(library.bibles->search(QStringLiteral("b1"), QStringLiteral("seigneur"),
                                                                   std::nullopt), &longest));
    }
    state.counters["ui_block_ms"] = longest;
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

void BM_ReferenceLookup(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    const QList<BibleBook> books = benchAwait(library.bibles->books(QStringLiteral("b1")));
    for (auto _ : state) {
        const auto reference = BibleReferences::parseReference(QStringLiteral("jean 3:16-18"), books);
        benchmark::DoNotOptimize(benchAwait(library.bibles->chapter(QStringLiteral("b1"), reference->book,
                                                                    reference->chapter)));
    }
}
BENCHMARK(BM_ReferenceLookup)->Unit(benchmark::kMicrosecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

void BM_WordSearchThreeBibles(benchmark::State& state, const char* word)
{
    BenchLibrary& library = benchLibrary();
    for (auto _ : state)
        for (const QString& code : library.codes)
            benchmark::DoNotOptimize(benchAwait(library.bibles->search(code, QString::fromUtf8(word), std::nullopt)));
}
BENCHMARK_CAPTURE(BM_WordSearchThreeBibles, rare, "zorobabel")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_WordSearchThreeBibles, common, "seigneur")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

void BM_Suggestion(benchmark::State& state, const char* typed)
{
    BenchLibrary& library = benchLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            benchAwait(library.bibles->search(QStringLiteral("b1"), QString::fromUtf8(typed), std::nullopt, 6, true)));
}
BENCHMARK_CAPTURE(BM_Suggestion, common_prefix, "seign")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suggestion, rare_prefix, "zorob")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
