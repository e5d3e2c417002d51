// What the operator feels while typing in a songbook: the song list filter on each keystroke over a book of
// 3,000 songs (and the first query, which computes every song's search key), and the search across 20 books of
// 1,000 songs, warm (books cached, keys known) and cold (every book read from disk and decoded first).
#include "bench/core_main.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/songbooks/song_search.h"
#include "core/models/songbooks/songbook_state.h"
#include "core/services/songbooks/songbook_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

sorel::Songbook generatedSongbook(const QString& name, int songs)
{
    int guid = 0;
    sorel::Songbook book =
        sorel::Songbook::create(name, {}, [&guid] { return QStringLiteral("Guid%1").arg(++guid, 18, 10, QLatin1Char('0')); });
    const QStringList words{QStringLiteral("grâce"), QStringLiteral("Seigneur"), QStringLiteral("éternel"),
                            QStringLiteral("chemin"), QStringLiteral("lumière"), QStringLiteral("cœur"),
                            QStringLiteral("paix"), QStringLiteral("louange")};
    for (int n = 1; n <= songs; ++n) {
        sorel::SongContent song;
        song.title = QStringLiteral("Cantique %1 : %2 %3").arg(n).arg(words[n % 8], words[(n / 8) % 8]);
        for (int v = 1; v <= 4; ++v) {
            QStringList lines;
            for (int l = 0; l < 4; ++l)
                lines << QStringLiteral("Que ta <b>%1</b> éclaire mon %2, ô %3 %4")
                             .arg(words[(n + v + l) % 8], words[(n * v + l) % 8], words[(n + l) % 8])
                             .arg(n * 10 + v);
            song.verses.push_back({sorel::VerseTag::verse, v, lines.join(QLatin1Char('\n'))});
        }
        book.addSongFrom(song);
    }
    return book;
}

// The filter typed letter by letter, then cleared.
const QStringList keystrokes = [] {
    QStringList typed;
    const QString phrase = QStringLiteral("grâce éternelle");
    for (int i = 1; i <= phrase.size(); ++i)
        typed << phrase.left(i);
    typed << QString();
    return typed;
}();

void BM_visibleOnEachKeystroke(benchmark::State& state)
{
    sorel::SongbookState page;
    page.songbook = std::make_shared<sorel::Songbook>(generatedSongbook(QStringLiteral("Grand recueil"), 3000));
    benchmark::DoNotOptimize(page.visible());
    page.query = QStringLiteral("x");
    benchmark::DoNotOptimize(page.visible()); // every key computed once, as after the first query
    qsizetype next = 0;
    for (auto _ : state) {
        page.query = keystrokes[next++ % keystrokes.size()];
        benchmark::DoNotOptimize(page.visible());
    }
}

void BM_visibleFirstQueryWithKeys(benchmark::State& state)
{
    const QByteArray bytes = generatedSongbook(QStringLiteral("Grand recueil"), 3000).toBytes();
    for (auto _ : state) {
        state.PauseTiming();
        sorel::SongbookState page;
        page.songbook = sorel::Songbook::decode(bytes).result();
        page.query = QStringLiteral("g");
        state.ResumeTiming();
        benchmark::DoNotOptimize(page.visible());
    }
}

struct TwentyBooks {
    std::vector<sorel::Songbook> books;
    std::vector<sorel::SearchedBook> searched;
    TwentyBooks()
    {
        books.reserve(20);
        for (int b = 0; b < 20; ++b)
            books.push_back(generatedSongbook(QStringLiteral("Recueil %1").arg(b, 2, 10, QLatin1Char('0')), 1000));
        for (int b = 0; b < 20; ++b)
            searched.push_back({QStringLiteral("r%1").arg(b), books[size_t(b)].name(), &books[size_t(b)]});
    }
};

// A query that is rare in titles, so that every book is walked to the end.
const QString rareQuery = QStringLiteral("lumière chemin 9991");

void BM_searchSongsWarm(benchmark::State& state)
{
    static TwentyBooks twenty;
    benchmark::DoNotOptimize(sorel::searchSongBooks(twenty.searched, rareQuery));
    for (auto _ : state)
        benchmark::DoNotOptimize(sorel::searchSongBooks(twenty.searched, rareQuery));
}

// A new controller each time: the installed list, then every book read, decoded and keyed by the search.
void BM_searchSongsCold(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = std::make_shared<sorel::SongbookStore>(dir.filePath(QStringLiteral("songbooks")));
    const auto wait = [](auto&& task) {
        bool done = false;
        auto body = [&]() -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        };
        QCoro::Task<> running = body();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    };
    {
        TwentyBooks twenty;
        for (int b = 0; b < 20; ++b)
            wait(store->install(twenty.searched[size_t(b)].code, twenty.books[size_t(b)].toBytes()));
    }
    for (auto _ : state) {
        state.PauseTiming();
        sorel::SongbookController controller(QStringLiteral("cantiques"), store, nullptr);
        wait(controller.loaded());
        controller.setSearchAll(true);
        state.ResumeTiming();
        wait(controller.searchSongs(rareQuery));
    }
}

} // namespace

BENCHMARK(BM_visibleOnEachKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_visibleFirstQueryWithKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_searchSongsWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_searchSongsCold)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
