// The staff PDF reader on a 12-page SATB-and-piano score drawn by the tests' staff fixture generator (2 systems of
// 6 staves a page, 4 measures of 8 heads on each staff): the whole read, page extraction on the PDF thread and the
// analysis on its worker. "median_ms" and "max_ms" are over the runs.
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
namespace smufl = sorel::testing::smufl;

QString savedScore(const QTemporaryDir& dir)
{
    testing::StaffScore score;
    score.staves = 6;
    score.clefs = {smufl::gClef, smufl::gClef, smufl::cClef, smufl::fClef, smufl::gClef, smufl::fClef};
    score.fifths = -3;
    score.time = QStringLiteral("3/4");
    score.measuresPerSystem = 4;
    score.systemsPerPage = 2;
    score.braceGlyph = smufl::brace;
    score.space = 5;
    score.staffDistance = 50;
    std::vector<testing::StaffNote> measure;
    for (int i = 0; i < 8; ++i)
        measure.push_back({i % 3 == 0 ? smufl::half : smufl::black, (i * 3) % 11 - 1});
    score.measures.assign(12 * 2 * 4, std::vector(6, measure));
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
