// The note steps of the staff PDF analysis on the 12-page SATB-and-piano score of the tests' staff fixture
// generator: heads, stems, bar lines and events, then voices and measures, timed after the systems and signature
// are read. "median_ms" and "max_ms" are over the runs.
#include "bench/core_main.h"
#include "core/services/pdf/pdf_engine.h"
#include "core/services/score_reading/staff_pdf_reader.h"
#include "tests/support/staff_pdf_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace sorel;

std::vector<detail::Page> scorePages()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("satb_piano.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(testing::staffPdf(testing::choirAndPiano(), QStringLiteral(SOREL_STAFF_FONT)));
    file.close();
    return PdfEngine::shared().run([path] { return detail::extractStaffPages(path); }).result();
}

void BM_staffNotes(benchmark::State& state)
{
    const std::vector<detail::Page> pages = scorePages();
    std::vector<double> times;
    size_t events = 0;
    for (auto _ : state) {
        detail::Engraving engraving(pages);
        for (const detail::Page& page : engraving.pages)
            for (detail::System& system : detail::pageSystems(page))
                engraving.systems.push_back(std::move(system));
        engraving.readSignature();
        QElapsedTimer timer;
        timer.start();
        std::vector<const detail::Stem*> stems;
        for (const detail::Page& page : engraving.pages) {
            engraving.placeHeads(page);
            const std::vector<const detail::Stem*> found = engraving.stems(page);
            stems.insert(stems.end(), found.begin(), found.end());
        }
        for (const detail::Page& page : engraving.pages)
            engraving.barlines(page, stems);
        engraving.chords(stems);
        engraving.voices();
        engraving.measures();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        events = engraving.events.size();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
    state.counters["events"] = double(events);
}
BENCHMARK(BM_staffNotes)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
