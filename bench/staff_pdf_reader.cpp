// The staff PDF reader on the 12-page SATB-and-piano score of the tests' staff fixture generator (2 systems of 6
// staves a page, 4 measures on each): the whole read, page extraction on the PDF thread and the analysis on its
// worker. "median_ms" and "max_ms" are over the runs.
#include "bench/core_main.h"
#include "core/services/score_reading/staff_pdf_reader.h"
#include "tests/support/staff_pdf_fixture.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace sorel;

QString savedScore(const QTemporaryDir& dir)
{
    const testing::StaffScore score = testing::choirAndPiano();
    const QString path = dir.filePath(QStringLiteral("satb_piano.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(testing::staffPdf(score, QStringLiteral(SOREL_STAFF_FONT)));
    return path;
}

void BM_staffPdfRead(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString path = savedScore(dir);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<StaffPdfScore> score = QCoro::waitFor(StaffPdfReader::read(path));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!score)
            state.SkipWithError("no score read");
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_staffPdfRead)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
