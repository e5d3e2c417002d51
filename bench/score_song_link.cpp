// What the user feels in a score dialog's song link with a songbook of 1,500 songs: loading its songs into the
// field (the book read and decoded from disk, then its entries built) and the suggestions computed on each
// keystroke of a number or a title, reported as median and worst times over the keystrokes.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/models/scores/score_song_link.h"
#include "core/models/songbooks/songbook.h"
#include "core/services/songbooks/songbook_store.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int songCount = 1500;

sorel::Songbook bigSongbook()
{
    int guid = 0;
    sorel::Songbook book = sorel::Songbook::create(QStringLiteral("Grand recueil"), {}, [&guid] {
        return QStringLiteral("Guid%1").arg(++guid, 18, 10, QLatin1Char('0'));
    });
    const QStringList words{QStringLiteral("Grâce"), QStringLiteral("Seigneur"), QStringLiteral("Éternel"),
                            QStringLiteral("chemin"), QStringLiteral("lumière"), QStringLiteral("cœur"),
                            QStringLiteral("paix"), QStringLiteral("louange")};
    for (int n = 1; n <= songCount; ++n) {
        sorel::SongContent song;
        song.title = QStringLiteral("%1 de mon %2").arg(words[n % 8], words[(n / 8) % 8]);
        song.author = QStringLiteral("Auteur %1").arg(n % 40);
        for (int v = 1; v <= 4; ++v)
            song.verses.push_back({sorel::VerseTag::verse, v,
                                   QStringLiteral("Que ta %1 éclaire mon %2\nÔ %3").arg(words[(n + v) % 8], words[v % 8],
                                                                                       words[(n * v) % 8])});
        book.addSongFrom(song);
    }
    return book;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_loadIntoField(benchmark::State& state)
{
    QTemporaryDir dir;
    sorel::SongbookStore store(dir.path());
    sorel::benchAwait(store.install(QStringLiteral("grand"), bigSongbook().toBytes()));
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::shared_ptr<sorel::Songbook> book = sorel::benchAwait(store.load(QStringLiteral("grand")));
        std::vector<sorel::SongLinkEntry> entries = sorel::songLinkEntries(*book);
        benchmark::DoNotOptimize(entries);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = medianOf(times);
}

// A number, then a title without its accents, typed key by key, then cleared.
const QStringList keystrokes = [] {
    QStringList typed;
    for (const QString& phrase : {QStringLiteral("1234"), QStringLiteral("grace de mon eternel")}) {
        for (int i = 1; i <= phrase.size(); ++i)
            typed << phrase.left(i);
        typed << QString();
    }
    return typed;
}();

void BM_suggestionsPerKeystroke(benchmark::State& state)
{
    const std::vector<sorel::SongLinkEntry> entries = sorel::songLinkEntries(bigSongbook());
    std::vector<double> times;
    qsizetype next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(sorel::songLinkSuggestions(entries, keystrokes[next++ % keystrokes.size()]));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = medianOf(times);
    state.counters["worst_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}

} // namespace

BENCHMARK(BM_loadIntoField)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_suggestionsPerKeystroke)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
