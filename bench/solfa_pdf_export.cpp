// Engraving a score as PDF bytes, from the call to the finished bytes (font reading, layout, painting): a hymn of
// two pages in four voices with one verse, and a long score of 60 systems in 12 voices with three verses each.
// Each reports its median and worst sample and the page count.
#include "bench/window_main.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/services/solfa/solfa_pdf_export.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace sorel;

// Gives the same score on every run, since notes and syllables come from one generator with a
// constant seed. Both draw from it in turn, so another number of verses also changes the notes
// from the second system on.
SolfaDoc generatedScore(int systems, int voices, int verses)
{
    QStringList names;
    for (int v = 0; v < voices; ++v)
        names << defaultSolfaVoiceName(v);
    SolfaDoc doc(QStringLiteral("4/4"), names);
    doc.title = QStringLiteral("Cantique de la moisson");
    doc.info = QStringLiteral("Chant d'action de grâce Ps 65:10-14");
    doc.author = QStringLiteral("J. Martin");
    doc.footer = QStringLiteral("Paroles et musique libres de droits");
    static const QStringList notes = {QStringLiteral("d"), QStringLiteral("r"), QStringLiteral("m"),
        QStringLiteral("f"), QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("t"), QStringLiteral("d'")};
    static const QStringList syllables = {QStringLiteral("Sei"), QStringLiteral("gneur"), QStringLiteral("nous"),
        QStringLiteral("te"), QStringLiteral("lou"), QStringLiteral("ons")};
    unsigned seed = 12345;
    // The unsigned product wraps around by definition. The result, 0 to 32767, comes from the
    // upper bits because the low bits of such a generator repeat after few steps. The first draw
    // is 21468, and 21468 % 8 = 4 makes the first cell "s".
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int s = 0; s < systems; ++s) {
        SolfaSystem& system = doc.systems.emplace_back();
        for (int m = 0; m < 4; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(voices, 4);
            for (int v = 0; v < voices; ++v)
                for (int b = 0; b < 4; ++b) {
                    const unsigned r = next();
                    // About one beat in five holds two notes: 75 is divisible by 5, 75 % 8 = 3
                    // picks "f" and 75 / 8 % 8 = 1 picks "r", which gives "f.r".
                    measure.beats[v][b] = r % 5 == 0 ? notes[int(r % 8)] + u'.' + notes[int((r / 8) % 8)] : notes[int(r % 8)];
                }
            if (m == 1)
                measure.slurs = {{0, 1, 2}};
            if (s % 3 == 0 && m == 0)
                measure.marks.append({0, QStringLiteral("mf"), std::nullopt, std::nullopt});
            system.measures.push_back(std::move(measure));
        }
        for (int v = 0; v < voices; ++v) {
            SolfaVerses lyrics;
            for (int k = 0; k < verses; ++k) {
                QList<QStringList> measures;
                for (int m = 0; m < 4; ++m) {
                    QStringList beats;
                    for (int b = 0; b < 4; ++b)
                        beats << syllables[int(next() % syllables.size())];
                    measures << beats;
                }
                lyrics << measures;
            }
            system.lyrics[v] = lyrics;
        }
    }
    doc.normalized();
    return doc;
}

// Sorts its own copy of the samples, of which there must be at least one. For an even number the
// median is the upper of the middle two, the eleventh of 20.
void report(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

void engrave(benchmark::State& state, const SolfaDoc& doc)
{
    std::vector<double> ms;
    QByteArray pdf;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The sample ends once result() has handed over the bytes, so it covers starting the
        // background work and waiting for it.
        pdf = SolfaPdfExport::buildInBackground(doc).result();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, ms);
    // "/Type /Page" also matches the start of "/Type /Pages", the nodes of the page tree, so these
    // are taken off: two pages under one node count 3 - 1 = 2.
    state.counters["pages"] = double(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
    state.counters["kib"] = double(pdf.size()) / 1024;
}

void BM_hymnOfTwoPages(benchmark::State& state)
{
    static const SolfaDoc doc = generatedScore(8, 4, 1);
    engrave(state, doc);
}
BENCHMARK(BM_hymnOfTwoPages)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_sixtySystemsOfTwelveVoices(benchmark::State& state)
{
    // Static, so that the score is built once, before the timed loop, even if the library calls
    // this function again.
    static const SolfaDoc doc = generatedScore(60, 12, 3);
    engrave(state, doc);
}
BENCHMARK(BM_sixtySystemsOfTwelveVoices)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv);
}
