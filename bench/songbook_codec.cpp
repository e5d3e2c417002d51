// A generated book of 3,000 songs (about 4 MB) through the VideoPsalm codec: decoding on its worker (opening a
// book), encoding (every save writes the whole book), and a check that the round trip is byte-identical.
#include "bench/core_main.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/video_psalm.h"


#include <benchmark/benchmark.h>

namespace {

// Builds one book in memory, encodes it once per process and measures decoding and encoding on
// those same bytes. The static holds the encoded form, so whichever benchmark runs first pays for
// the generation, before its timed loop. Guids come from a counter and the texts from the song and
// verse numbers, which keeps the content the same from run to run.
QByteArray generatedBook()
{
    static const QByteArray bytes = [] {
        // The book's guid generator refers to this local, so the book must not outlive the lambda;
        // only its bytes leave it.
        int guid = 0;
        sorel::Songbook book = sorel::Songbook::create(QStringLiteral("Chants d'Espérance"), QStringLiteral("CE"),
                                                       [&guid] { return QStringLiteral("Guid%1").arg(++guid, 18, 10, QLatin1Char('0')); });
        const QString line = QStringLiteral("Que ta <b>grâce</b> éclaire le chemin, Seigneur, ");
        for (int n = 1; n <= 3000; ++n) {
            sorel::SongContent song;
            song.title = QStringLiteral("Cantique n° %1 : Louange éternelle").arg(n);
            song.author = QStringLiteral("Auteur %1").arg(n % 97);
            song.copyright = QStringLiteral("Domaine public");
            for (int v = 1; v <= 5; ++v) {
                QStringList lines;
                // The number at the end of each line tells the blocks apart: song 12, verse 3
                // gives 123.
                for (int l = 0; l < 4; ++l)
                    lines << line + QString::number(n * 10 + v);
                // The second block becomes the chorus, numbered 0, and the others keep their
                // position, giving verses 1, 3, 4 and 5. The sequence below has to use these same
                // tag and number pairs.
                song.verses.push_back({v == 2 ? sorel::VerseTag::chorus : sorel::VerseTag::verse, v == 2 ? 0 : v,
                                       lines.join(QLatin1Char('\n'))});
            }
            song.sequence = {{sorel::VerseTag::verse, 1}, {sorel::VerseTag::chorus, 0}, {sorel::VerseTag::verse, 3}};
            book.addSongFrom(song);
        }
        return book.toBytes();
    }();
    return bytes;
}

void BM_decodeBookOffMain(benchmark::State& state)
{
    const QByteArray bytes = generatedBook();
    for (auto _ : state) {
        QFuture<std::shared_ptr<sorel::Songbook>> decoding = sorel::Songbook::decode(bytes);
        decoding.waitForFinished();
        // A decode that failed leaves no result to read, so this is checked before result() is
        // called.
        if (decoding.resultCount() != 1) {
            state.SkipWithError("the book did not decode");
            return;
        }
        benchmark::DoNotOptimize(decoding.result());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_encodeBook(benchmark::State& state)
{
    const QByteArray bytes = generatedBook();
    const sorel::Songbook book = sorel::Songbook::checked(sorel::VideoPsalm::decodeBytes(bytes));
    // Checked once before the timing, so a codec that changes the bytes reports an error instead
    // of a speed.
    if (book.toBytes() != bytes) {
        state.SkipWithError("the round trip is not byte-identical");
        return;
    }
    state.counters["bookBytes"] = static_cast<double>(bytes.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(book.toBytes());
    // Iterations times the book's size lets the library report throughput next to the time per
    // encode.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_decodeBookOffMain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_encodeBook)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
