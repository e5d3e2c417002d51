// Importing a whole Bible file of another program into the store, as the Bible page does it (read, converted,
// stored and indexed): a generated OSIS Bible (31,102 container verses with notes, about 5 MB), a study OSIS Bible
// of the same verses with a <w> element around each word (about 22 MB) and a generated e-Sword module (31,102 rows
// with RTF markup and footnotes). "ui_block_ms" is the longest time the user-interface thread spent in one turn
// of its event loop over the whole import. Another study Bible, with milestone verses and a lemma and a
// morphology on each word (about 30 MB), measures the reading's time and peak memory.
#include "core/models/bibles/bible_json.h"
#include "core/services/bibles/bible_books.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/importers/bible_import.h"

#include "bench/bench_support.h"
#include "bench/core_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <functional>

using namespace sorel;

namespace {

QByteArray importVerse(int serial)
{
    QByteArray text;
    quint32 state = quint32(serial) * 2654435761u;
    for (int w = 0; w < 18; ++w) {
        state = state * 1103515245u + 12345u;
        text += benchWords[(state >> 16) % (sizeof benchWords / sizeof *benchWords)];
        text += ' ';
    }
    if (serial % 5 != 0)
        text += "le Seigneur";
    return text;
}

// Calls `verse` for every verse of a full Bible: 1,189 chapters, the first ones with 27 verses, the others 26.
void forEachVerse(const std::function<void(int book, int chapter, int verse, int serial)>& verse)
{
    const int extra = benchVerseTotal - 1189 * 26;
    int chapterSerial = 0;
    int serial = 0;
    for (int book = 1; book <= 66; ++book)
        for (int chapter = 1; chapter <= benchChapterCounts[book - 1]; ++chapter) {
            const int count = chapterSerial++ < extra ? 27 : 26;
            for (int v = 1; v <= count; ++v)
                verse(book, chapter, v, serial++);
        }
}

// A whole OSIS Bible: books and chapters as containers, each verse as `verse` writes it from its reference.
void writeOsisBible(const QString& path, const std::function<QByteArray(const QByteArray& reference, int serial)>& verse,
                    const QByteArray& afterLastBook = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osis><osisText osisIDWork=\"MES\"><header><work>"
                     "<title>Bible de mesure</title><language>fr</language></work></header>\n";
    int openBook = 0;
    int openChapter = 0;
    forEachVerse([&](int book, int chapter, int number, int serial) {
        const QByteArray id = QByteArray(bibleBookRow(book).osisId) + '.' + QByteArray::number(chapter);
        if (chapter != openChapter || book != openBook) {
            if (openChapter)
                xml += "</chapter>\n";
            if (book != openBook) {
                if (openBook)
                    xml += "</div>\n";
                xml += "<div type=\"book\" osisID=\"" + QByteArray(bibleBookRow(book).osisId) + "\">\n";
                openBook = book;
            }
            xml += "<chapter osisID=\"" + id + "\"><title>Chapitre</title>\n";
            openChapter = chapter;
        }
        xml += verse(id + '.' + QByteArray::number(number), serial);
    });
    xml += "</chapter>\n</div>\n" + afterLastBook + "</osisText></osis>\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        qFatal("cannot write the OSIS Bible");
}

// Container verses with a note in every seventh.
void writeOsis(const QString& path)
{
    writeOsisBible(path, [](const QByteArray& reference, int serial) {
        return "<verse osisID=\"" + reference + "\">" + importVerse(serial)
            + (serial % 7 == 0 ? "<note>Ou : « autrement »</note>" : "") + "</verse>\n";
    });
}

// The same Bible as real study Bibles are written: every word in a <w> element with its lemma and morphology,
// milestone verses, notes, and a book outside the 66 (about 30 MB).
void writeTaggedOsis(const QString& path)
{
    const auto verse = [](const QByteArray& reference, int serial) {
        QByteArray xml = "<verse sID=\"" + reference + "\" osisID=\"" + reference + "\"/>";
        int word = 0;
        for (const QByteArray& text : importVerse(serial).trimmed().split(' ')) {
            const QByteArray strong = QByteArray::number(1000 + (serial * 7 + word++) % 8000);
            xml += "<w lemma=\"strong:H" + strong + "\" morph=\"oshm:HNcmsa\">" + text + "</w> ";
        }
        if (serial % 7 == 0)
            xml += "<note type=\"study\">Ou : « autrement »</note>";
        return xml + "<verse eID=\"" + reference + "\"/>\n";
    };
    writeOsisBible(path, verse,
                   "<div type=\"book\" osisID=\"Tob\"><chapter osisID=\"Tob.1\"><verse osisID=\"Tob.1.1\"><w>Tobie</w>"
                   "</verse></chapter></div>\n");
}

void writeESword(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
        "CREATE TABLE Details (Description NVARCHAR(255), Abbreviation NVARCHAR(50), Version INT);"
        "INSERT INTO Details VALUES ('Bible de mesure', 'MES', 9);"
        "CREATE TABLE Bible (Book INT, Chapter INT, Verse INT, Scripture TEXT);"
        "CREATE INDEX BookChapterVerseIndex ON Bible (Book, Chapter, Verse); BEGIN;",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Bible VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    forEachVerse([&](int book, int chapter, int verse, int serial) {
        const QByteArray text = "{\\cf6 " + importVerse(serial) + "}" + (serial % 7 == 0 ? "<RF>Ou : autrement<Rf>" : "");
        sqlite3_bind_int(insert, 1, book);
        sqlite3_bind_int(insert, 2, chapter);
        sqlite3_bind_int(insert, 3, verse);
        sqlite3_bind_text(insert, 4, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("cannot write the e-Sword module");
    sqlite3_close(db);
}

// A study Bible as a real one of 31,102 verses is written (about 22 MB): every word in a <w> element with its
// lemma, container verses, notes.
void writeStudyOsis(const QString& path)
{
    writeOsisBible(path, [](const QByteArray& reference, int serial) {
        QByteArray xml = "<verse osisID=\"" + reference + "\">";
        int word = 0;
        for (const QByteArray& text : importVerse(serial).trimmed().split(' '))
            xml += "<w lemma=\"strong:H" + QByteArray::number(1000 + (serial * 7 + word++) % 8000) + "\">" + text + "</w> ";
        if (serial % 7 == 0)
            xml += "<note type=\"study\">Ou : « autrement »</note>";
        return xml + "</verse>\n";
    });
}

// A Bible file read, converted and encoded on a worker: its VideoPsalm bytes and its name.
QFuture<std::pair<QByteArray, QString>> convertOnWorker(const QString& path)
{
    return QtConcurrent::run([path] {
        const ImportedBible imported = readBibleFile(path);
        return std::pair{imported.toVideoPsalmBytes(), imported.name};
    });
}

// What the Bible page does with a chosen file: read, convert and encode it on a worker, keeping only the bytes,
// store them and build the word index.
QCoro::Task<int> importToIndexedBible(BibleRepository& bibles, QString path, QString code)
{
    const std::pair<QByteArray, QString> converted = co_await convertOnWorker(path);
    co_await bibles.importBytes(converted.first, code, QStringLiteral("bibles"), converted.second);
    const QList<BibleHit> hits = co_await bibles.search(code, QStringLiteral("seigneur"), std::nullopt, 10);
    co_return int(hits.size());
}

struct ImportFiles {
    QTemporaryDir dir;
    QString osis = dir.filePath(QStringLiteral("mesure.osis"));
    QString eSword = dir.filePath(QStringLiteral("mesure.bblx"));
    QString taggedOsis = dir.filePath(QStringLiteral("mots.osis"));
    QString studyOsis = dir.filePath(QStringLiteral("etude.osis"));

    ImportFiles()
    {
        writeOsis(osis);
        writeESword(eSword);
        writeTaggedOsis(taggedOsis);
        writeStudyOsis(studyOsis);
    }
};

ImportFiles& importFiles()
{
    static ImportFiles files;
    return files;
}

// "peak_mb" is the memory the whole import takes at its peak over what the process held before (its freed heap
// given back first), "peak_per_file" that as a multiple of the file's size and "process_peak_mb" the process's
// peak resident size over the import, its libraries included.
void BM_ImportToIndexedBible(benchmark::State& state, QString ImportFiles::*file)
{
    const QString path = importFiles().*file;
    const double fileMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    double longest = 0;
    double peak = 0;
    double processPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir store;
        BibleRepository bibles(store.filePath(QStringLiteral("bibles")));
        malloc_trim(0); // what earlier imports freed goes back, so that the peak starts at the live memory
        const double before = residentMb();
        resetPeakMemory();
        state.ResumeTiming();
        if (benchAwait(importToIndexedBible(bibles, path, QStringLiteral("mesure")), &longest) == 0)
            state.SkipWithError("the imported Bible has no hits");
        state.PauseTiming();
        processPeak = std::max(processPeak, statusMb("VmHWM:"));
        peak = std::max(peak, processPeak - before);
        state.ResumeTiming();
    }
    state.counters["ui_block_ms"] = longest;
    state.counters["file_mb"] = fileMb;
    state.counters["peak_mb"] = peak;
    state.counters["peak_per_file"] = peak / fileMb;
    state.counters["process_peak_mb"] = processPeak;
}
BENCHMARK_CAPTURE(BM_ImportToIndexedBible, osis, &ImportFiles::osis)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(5)->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ImportToIndexedBible, study_osis, &ImportFiles::studyOsis)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(5)->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ImportToIndexedBible, esword, &ImportFiles::eSword)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

// Reading a study Bible with a <w> element around every word, as the import's worker does: the time, and the
// memory the reading takes at its peak over what the process held before ("peak_mb"), also as a multiple of
// the file's size ("peak_per_file").
void BM_ReadTaggedOsis(benchmark::State& state)
{
    const QString path = importFiles().taggedOsis;
    const double fileMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMb();
        resetPeakMemory();
        state.ResumeTiming();
        {
            const ImportedBible bible = readBibleFile(path);
            if (bible.books().size() != 66)
                state.SkipWithError("the tagged Bible was not read whole");
            state.PauseTiming();
            peak = std::max(peak, statusMb("VmHWM:") - before);
            state.ResumeTiming();
        }
    }
    state.counters["peak_mb"] = peak;
    state.counters["file_mb"] = fileMb;
    state.counters["peak_per_file"] = peak / fileMb;
}
BENCHMARK(BM_ReadTaggedOsis)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

// The conversion and encoding alone, which the import runs on a worker: what the user-interface thread would
// stall for if it did them itself.
void BM_ConvertAndEncode(benchmark::State& state)
{
    const ImportedBible imported = readBibleFile(importFiles().osis);
    for (auto _ : state)
        benchmark::DoNotOptimize(imported.toVideoPsalmBytes());
}
BENCHMARK(BM_ConvertAndEncode)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
