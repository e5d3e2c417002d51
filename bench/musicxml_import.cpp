// Reading a large staff score into sol-fa: a generated 10-part, 400-measure MusicXML file of about 10 MB (eighth
// notes with lyrics, dynamics and chord symbols), decoded and parsed as the score import does it on its worker.
// "peak_mb" is the growth of the resident memory's peak over one read; "file_mb" the size of the text.
#include "core/services/solfa/musicxml_import.h"

#include "bench/bench_support.h"
#include "bench/core_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace sorel;

namespace {

// Builds a regular score in memory and measures one decode and parse of it, in time and in peak
// memory. The bytes are made once and kept for the whole process. The benchmark fetches them
// before its loop, so building them is not timed, and they are already resident when the memory
// baseline is taken.
const QByteArray& largeScore()
{
    static const QByteArray bytes = [] {
        static const char* const steps[] = {"C", "D", "E", "F", "G", "A", "B"};
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
                          "<work><work-title>Grand choral</work-title></work><part-list>";
        for (int p = 0; p < 10; ++p)
            text += "<score-part id=\"P" + QByteArray::number(p) + "\"><part-name>Voix " + QByteArray::number(p)
                + "</part-name></score-part>";
        text += "</part-list>";
        for (int p = 0; p < 10; ++p) {
            text += "<part id=\"P" + QByteArray::number(p) + "\">";
            for (int m = 0; m < 400; ++m) {
                text += "<measure number=\"" + QByteArray::number(m + 1) + "\">";
                // The attributes stay in force for the rest of the part, so the first measure
                // alone carries them. With 2 divisions to a quarter, eight eighths of duration 1
                // fill the 4 beats.
                if (m == 0)
                    text += "<attributes><divisions>2</divisions><key><fifths>-2</fifths></key>"
                            "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
                text += "<direction placement=\"below\"><direction-type><dynamics><mf/></dynamics></direction-type>"
                        "</direction><harmony><root><root-step>F</root-step></root><kind>major</kind></harmony>";
                for (int n = 0; n < 8; ++n) {
                    // m * 8 + n is the note's running index in its part, so the scale carries on
                    // across bar lines, and p shifts each voice by a step. Part 2, measure index
                    // 1, note 3 gives 13 % 7 = 6, a B, in octave 3 + 8 % 3 = 5.
                    const int degree = (m * 8 + n + p) % 7;
                    text += "<note><pitch><step>";
                    text += steps[degree];
                    text += "</step><octave>" + QByteArray::number(3 + (p + degree) % 3)
                        + "</octave></pitch><duration>1</duration><type>eighth</type>"
                          "<notations><slur type=\"start\"/><articulations><accent/></articulations>"
                          "</notations><lyric number=\"1\"><syllabic>single</syllabic><text>la</text></lyric>"
                          "<lyric number=\"2\"><syllabic>single</syllabic><text>lo</text></lyric></note>";
                }
                text += "</measure>";
            }
            text += "</part>";
        }
        return text + "</score-partwise>";
    }();
    return bytes;
}

void BM_DecodeAndParse(benchmark::State& state)
{
    const QByteArray& bytes = largeScore();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The baseline comes before the reset, and both stay outside the measured time. Without
        // the reset, the peak would still hold that of an earlier repetition.
        const double before = residentMb();
        resetPeakMemory();
        state.ResumeTiming();
        {
            const SolfaImportResult result = MusicXmlImporter::parse(MusicXmlImporter::decode(bytes));
            if (result.doc->measureCount() != 400)
                state.SkipWithError("the score was not read whole");
            state.PauseTiming();
            // VmHWM is the highest resident size since the reset, so it also covers the decoded
            // text, a temporary already gone here. The clock runs again before the block closes,
            // so freeing the result counts in the time.
            peak = std::max(peak, statusMb("VmHWM:") - before);
            state.ResumeTiming();
        }
    }
    state.counters["peak_mb"] = peak;
    state.counters["file_mb"] = double(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DecodeAndParse)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->ComputeStatistics("max", [](const std::vector<double>& values) {
        return *std::max_element(values.begin(), values.end());
    })
    ->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
