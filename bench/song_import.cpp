// Importing large song collections: an OpenLP database of 5,000 songs and a ZionWorx export of 5,000 rows.
// Reported: the whole import's time, and as `ui_block_ms` the longest turn of the user-interface thread's event
// loop while the import runs (goals: 10 s and 50 ms).
#include "bench/core_main.h"
#include "core/services/importers/song_import.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using namespace sorel;

// Each benchmark passes its file generator to a shared runner, which writes the source file into a
// temporary folder before the timed loop and then imports it by path. The import is polled from
// the calling thread, so one run gives both the total time and the longest event loop turn. Both
// generators take their verses from one helper and their song count from this constant, which is
// also the count the result is checked against.
constexpr int benchSongCount = 5000;

// One arg(song) fills both %1 places, so song 7, verse 2 begins "Ligne 7 du couplet 2" and its
// second line ends in 7. The line breaks are part of the text, and each caller must quote them for
// its own format.
QString benchVerse(int song, int verse)
{
    return QStringLiteral("Ligne %1 du couplet %2, gloire à Dieu\nSeconde ligne du chant %1\nTroisième ligne, alléluia")
        .arg(song)
        .arg(verse);
}

QString benchOpenLpDatabase(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("songs.sqlite"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The closing BEGIN leaves a transaction open for all the inserts below. Without it SQLite
    // would commit each insert separately, and making the file would take far longer.
    sqlite3_exec(db,
        "CREATE TABLE authors (id INTEGER PRIMARY KEY, display_name TEXT NOT NULL);"
        "CREATE TABLE authors_songs (author_id INTEGER, song_id INTEGER);"
        "CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT, lyrics TEXT, verse_order TEXT, copyright TEXT,"
        " ccli_number TEXT); BEGIN;",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* song = nullptr;
    // Prepared once the table exists, and reused for every song with only the id, title and lyrics
    // bound anew.
    sqlite3_prepare_v2(db, "INSERT INTO songs VALUES (?, ?, ?, 'v1 c1 v2 c1 v3 c1 v4', 'Domaine public', '22025')", -1, &song, nullptr);
    for (int i = 1; i <= benchSongCount; ++i) {
        QString lyrics = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><song version=\"1.0\"><lyrics>");
        for (int v = 1; v <= 4; ++v)
            lyrics += QStringLiteral("<verse type=\"v\" label=\"%1\"><![CDATA[%2]]></verse>").arg(v).arg(benchVerse(i, v));
        lyrics += QStringLiteral("<verse type=\"c\" label=\"1\"><![CDATA[Refrain\ndu chant]]></verse></lyrics></song>");
        const QByteArray title = QStringLiteral("Chant numéro %1").arg(i).toUtf8();
        const QByteArray text = lyrics.toUtf8();
        sqlite3_bind_int(song, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement never depends on the
        // lifetime of these per-song buffers.
        sqlite3_bind_text(song, 2, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(song, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(song);
        // A stepped statement must be reset before new values can be bound to it for the next
        // song.
        sqlite3_reset(song);
        const QByteArray link = QStringLiteral("INSERT INTO authors VALUES (%1, 'Auteur %1'); INSERT INTO authors_songs VALUES (%1, %1);")
                                    .arg(i)
                                    .toUtf8();
        sqlite3_exec(db, link.constData(), nullptr, nullptr, nullptr);
    }
    // Finalized before the close, because sqlite3_close refuses a connection that still has open
    // statements.
    sqlite3_finalize(song);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

QString benchZionWorx(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("zionworx.csv"));
    QString csv = QStringLiteral("Title1,Title2,Lyrics,Writer,Copyright\r\n");
    for (int i = 1; i <= benchSongCount; ++i) {
        QString lyrics;
        for (int v = 1; v <= 4; ++v)
            lyrics += benchVerse(i, v) + QStringLiteral("\n\n");
        // The second title stays empty. Inside the quoted lyrics a doubled quote stands for one
        // quote, so the three after "venez" are one escaped quote and the end of the field. The
        // lyrics hold bare \n breaks, while \r\n ends the row.
        csv += QStringLiteral("Chant %1,,\"%2Refrain\nIl nous dit \"\"venez\"\"\",Auteur %1,Domaine public\r\n").arg(i).arg(lyrics);
    }
    // The file is flushed and closed when this object goes out of scope, before the caller can
    // import the path.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(csv.toUtf8());
    return path;
}

// The import on its worker while the calling thread keeps turning its event loop, as the interface does.
std::vector<ImportedSong> benchImport(const QString& path, double& longestTurnMs)
{
    QFuture<std::vector<ImportedSong>> imported = importSongFile(path);
    QElapsedTimer turn;
    while (!imported.isFinished()) {
        turn.start();
        // The 5 ms limit is only checked between events: a handler that runs for 80 ms is not cut
        // short, and shows up as a turn of at least 80 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestTurnMs = std::max(longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
    }
    return imported.result();
}

void benchRun(benchmark::State& state, QString (*make)(const QTemporaryDir&))
{
    QTemporaryDir dir;
    const QString path = make(dir);
    // Kept outside the loop because benchImport only ever raises it, so it must start at zero.
    double longest = 0;
    size_t songs = 0;
    for (auto _ : state)
        songs = benchImport(path, longest).size();
    if (songs != benchSongCount)
        state.SkipWithError("nombre de chants inattendu");
    state.counters["ui_block_ms"] = longest;
}

void BM_OpenLpDatabase(benchmark::State& state)
{
    benchRun(state, &benchOpenLpDatabase);
}
BENCHMARK(BM_OpenLpDatabase)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ZionWorxCsv(benchmark::State& state)
{
    benchRun(state, &benchZionWorx);
}
BENCHMARK(BM_ZionWorxCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
