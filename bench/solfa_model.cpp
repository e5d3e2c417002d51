// The deep copy of a score that the editor makes on the user-interface thread when it opens a score or undoes a
// change: 300 measures of four voices, four verses each (about 400 kB of JSON), copied through its JSON form.
// Each repetition is one copy; the aggregates give the median, p90 and the worst.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace sorel {
namespace {

std::shared_ptr<SolfaDoc> largeScore()
{
    auto doc = SolfaDoc::empty(QStringLiteral("Grand cantique"), QStringLiteral("4/4"), 4);
    doc->systems.clear();
    const QString cells[] = {QStringLiteral("d.,r"), QStringLiteral("m :s"), QStringLiteral("s.l"),
        QStringLiteral("-"), QStringLiteral("fi.s"), QStringLiteral("t,.d")};
    const QString words[] = {QStringLiteral("Gloire à toi"), QStringLiteral("éternellement,"),
        QStringLiteral("Seigneur Jésus"), QStringLiteral("l'Éternel Dieu"), QStringLiteral("Alléluia !"),
        QStringLiteral("miséricordieux"), QStringLiteral("dans les cieux"), QStringLiteral("bénissons-le"),
        QStringLiteral("toute-puissance"), QStringLiteral("sa majesté")};
    const QString chords[] = {QStringLiteral("G7"), QStringLiteral("Am/C"), QStringLiteral("D"), QStringLiteral("Em")};
    int k = 0;
    for (int s = 0; s < 75; ++s) {
        SolfaSystem system;
        for (int m = 0; m < 4; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(4, 4);
            for (QStringList& row : measure.beats)
                for (QString& cell : row)
                    cell = cells[k++ % 6];
            if (m == 0)
                measure.marks.append({0, QStringLiteral("mf"), {}, {}});
            for (int b = 0; b < 4; ++b)
                measure.chords[b] = chords[(k + b) % 4];
            system.measures.push_back(std::move(measure));
        }
        for (int voice = 0; voice < 4; ++voice) {
            SolfaVerses verses;
            for (int verse = 0; verse < 4; ++verse) {
                QList<QStringList> perMeasure;
                for (int m = 0; m < 4; ++m) {
                    QStringList syllables;
                    for (int b = 0; b < 4; ++b)
                        syllables.append(words[k++ % 10]);
                    perMeasure.append(syllables);
                }
                verses.append(perMeasure);
            }
            system.lyrics[voice] = verses;
        }
        doc->systems.push_back(std::move(system));
    }
    doc->normalized();
    return doc;
}

void BM_SolfaDocCopy(benchmark::State& state)
{
    const auto doc = largeScore();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->copy());
    state.counters["json_kb"] = double(json::dump(doc->toJson()).size()) / 1000.0;
}
BENCHMARK(BM_SolfaDocCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
