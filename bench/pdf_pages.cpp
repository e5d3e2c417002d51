// The PDF layer as the score readers use it, on a 24-page sol-fa score and a 12-page SATB-and-piano staff score
// (about 25,000 glyphs and 40,000 path segments), both written by the PDF layer's fixture generator: the text page
// of a sol-fa page, an A4 render at 2 pixels a point, and a staff page read whole (text page, paths and the staff
// page records). "median_ms" and "max_ms" are over every page of every run, timed on the PDF thread.
#include "bench/core_main.h"
#include "core/services/pdf/pdf_document.h"
#include "core/services/pdf/pdf_engine.h"
#include "core/services/score_reading/staff_page.h"
#include "tests/core/pdf/pdf/pdf_fixture.h"
#include "tests/core/pdf/pdf/pdf_samples.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <map>

namespace {

using namespace sorel;
using sorel::testing::PdfFixture;
using sorel::testing::solfaScoreSample;

// An indirect reference in PDF syntax, with generation 0: ref(5) gives "5 0 R".
QByteArray ref(int n)
{
    return QByteArray::number(n) + " 0 R";
}

// 12 pages of 4 systems of 6 staves: staff lines and bar lines as thin rectangles, stems as strokes, beams as
// parallelograms, slurs as curves, heads and lyrics as text.
QByteArray staffScore()
{
    PdfFixture pdf;
    const int font = pdf.trueTypeFont(sorel::testing::sansFont, "LaSorelSans", 80, 32, 0);
    // The name F1 is what every Tf operator in the page contents selects, so the two must change
    // together.
    const QByteArray resources = "/Font << /F1 " + ref(font) + " >>";
    // Fixed notation with two decimals: PDF numbers allow no exponent, and QByteArray::number
    // writes a point whatever the locale.
    const auto n = [](double v) { return QByteArray::number(v, 'f', 2); };
    // A page holds 4 × 6 × 16 = 384 heads and, on its four sung staves a system, 4 × 4 × 16 × 7 =
    // 1,792 lyric characters; over 12 pages that is 26,112, besides the titles.
    for (int page = 0; page < 12; ++page) {
        QByteArray content = "BT /F1 16 Tf 200 810 Td (Choeur et piano) Tj ET\n";
        for (int system = 0; system < 4; ++system) {
            // PDF's y axis points up, so going down the page subtracts. The systems start at 780,
            // 590, 400 and 210, and the last staff of the last one at 210 - 150 = 60.
            const double top = 780 - system * 190;
            for (int staff = 0; staff < 6; ++staff) {
                const double staffTop = top - staff * 30;
                for (int line = 0; line < 5; ++line)
                    content += "40 " + n(staffTop - line * 4) + " 520 0.5 re f\n";
                // Five bar lines close four bars of 130 points, at x = 40, 170, 300, 430 and 560;
                // each rises from the bottom line to the top one.
                for (int bar = 0; bar <= 4; ++bar)
                    content += n(40 + bar * 130) + " " + n(staffTop - 16) + " 0.8 16 re f\n";
                // The heads are gathered in a string of their own while stems, beams and slurs go
                // straight to `content`: PDF allows no path operators between BT and ET.
                QByteArray heads = "BT /F1 10 Tf ";
                for (int note = 0; note < 16; ++note) {
                    const double x = 50 + note * 32;
                    // Heads step down 2 points at a time over five heights, from 4 to 12 points
                    // below the top line, then start again.
                    const double y = staffTop - 4 - (note % 5) * 2;
                    content += "0.8 w " + n(x + 6) + " " + n(y) + " m " + n(x + 6) + " " + n(y + 14) + " l S\n";
                    // Tm sets the text matrix anew, so each head's position is absolute; Td would
                    // add to the previous one.
                    heads += "1 0 0 1 " + n(x) + " " + n(y - 2) + " Tm (o) Tj ";
                    // From each even note, a slanted beam 2 points thick ends at x + 38, the stem
                    // of the next note (32 points on, plus 6).
                    if (note % 2 == 0)
                        content += n(x + 6) + " " + n(y + 14) + " m " + n(x + 38) + " " + n(y + 15) + " l " + n(x + 38)
                            + " " + n(y + 17) + " l " + n(x + 6) + " " + n(y + 16) + " l f\n";
                    // One Bézier curve below the heads, 80 points long, so it spans two and a half
                    // notes.
                    if (note % 4 == 0)
                        content += n(x) + " " + n(y - 6) + " m " + n(x + 20) + " " + n(y - 12) + " " + n(x + 60) + " "
                            + n(y - 12) + " " + n(x + 80) + " " + n(y - 6) + " c S\n";
                    // A short line one staff space above the top line, shaped like a ledger line:
                    // a thin rectangle that is not a staff line.
                    if (note % 3 == 0)
                        content += n(x - 3) + " " + n(staffTop + 4) + " 14 0.5 re f\n";
                }
                content += "ET\n";
                content += heads + "ET\n";
                // Only the upper four staves, the voices, have lyrics, 8 points below their bottom
                // line; the two piano staves have none.
                if (staff < 4) {
                    QByteArray words = "BT /F1 8 Tf ";
                    for (int note = 0; note < 16; ++note)
                        words += "1 0 0 1 " + n(48 + note * 32) + " " + n(staffTop - 24) + " Tm (lu-mi-a) Tj ";
                    content += words + "ET\n";
                }
            }
        }
        pdf.page(content, resources);
    }
    return pdf.bytes();
}


// Writes the bytes once for each name and returns the path of that file afterwards, so a name must
// stand for one content. The caller still builds the bytes at each call. The folder lives until
// the program exits, and the returned reference stays valid as long, since map entries do not
// move.
const QString& saved(const char* name, const QByteArray& bytes)
{
    static QTemporaryDir dir;
    static std::map<std::string, QString> paths;
    auto& path = paths[name];
    if (path.isEmpty()) {
        path = dir.filePath(QString::fromLatin1(name) + ".pdf");
        // Goes out of scope at the end of this block, which flushes and closes the file before the
        // PDF thread opens it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    return path;
}

// Takes a copy because it sorts. Of an even count it returns the upper middle value, not a mean:
// 36 times give index 18, the 19th smallest. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `step(document, page)` over every page, on the PDF thread, for each run of the benchmark.
template <typename Step>
void timePages(benchmark::State& state, const QString& path, Step step)
{
    std::vector<double> times;
    for (auto _ : state) {
        // The document is opened, read and released inside the task, on the PDF thread; result()
        // hands back the page times when it is done.
        const std::vector<double> run = PdfEngine::shared()
                                            .run([path, step] {
                                                const PdfDocument doc = PdfDocument::open(path);
                                                std::vector<double> pages;
                                                for (int i = 0; i < doc.pageCount(); ++i) {
                                                    // A clock for each page keeps the opening of the
                                                    // document out of the page times, although the
                                                    // benchmark's own time includes it.
                                                    QElapsedTimer clock;
                                                    clock.start();
                                                    step(doc, i);
                                                    // Nanoseconds to milliseconds: 2,500,000 becomes
                                                    // 2.5.
                                                    pages.push_back(double(clock.nsecsElapsed()) / 1e6);
                                                }
                                                return pages;
                                            })
                                            .result();
        times.insert(times.end(), run.begin(), run.end());
    }
    // Taken over the pages of all runs together: 24 pages in 3 runs give 72 values. A document
    // without pages would leave nothing to take them from.
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
}

void BM_solfaTextPage(benchmark::State& state)
{
    timePages(state, saved("solfa", solfaScoreSample().bytes()), [](const PdfDocument& doc, int i) {
        benchmark::DoNotOptimize(doc.textPage(i).chars.size());
    });
}
BENCHMARK(BM_solfaTextPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_solfaRender(benchmark::State& state)
{
    timePages(state, saved("solfa", solfaScoreSample().bytes()), [](const PdfDocument& doc, int i) {
        benchmark::DoNotOptimize(doc.render(i, 2, PdfRenderContent::WithAnnotations));
    });
}
BENCHMARK(BM_solfaRender)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_staffPage(benchmark::State& state)
{
    timePages(state, saved("staff", staffScore()), [](const PdfDocument& doc, int i) {
        // All the reads are inside the timed step, so a page's time covers the glyphs and paths as
        // well as the records made from them.
        const detail::Page page = detail::Page::extract(doc.pageSize(i).width, doc.textPage(i), doc.pathObjects(i));
        benchmark::DoNotOptimize(page.lines.size());
    });
}
BENCHMARK(BM_staffPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The size of a score, once: glyphs and path segments over its pages.
void scoreSize(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        const auto [glyphs, segments] = PdfEngine::shared()
                                            .run([path] {
                                                const PdfDocument doc = PdfDocument::open(path);
                                                size_t g = 0, s = 0;
                                                for (int i = 0; i < doc.pageCount(); ++i) {
                                                    // Characters marked as generated are left out, so
                                                    // the count can be lower than the size of the text
                                                    // page.
                                                    for (const PdfChar& c : doc.textPage(i).chars)
                                                        g += c.generated ? 0 : 1;
                                                    for (const PdfPathObject& p : doc.pathObjects(i))
                                                        s += p.segments.size();
                                                }
                                                return std::pair{g, s};
                                            })
                                            .result();
        // Set rather than added to, so the counters hold the size of one pass however many
        // iterations run.
        state.counters["glyphs"] = double(glyphs);
        state.counters["segments"] = double(segments);
    }
}
void BM_solfaScoreSize(benchmark::State& state)
{
    scoreSize(state, saved("solfa", solfaScoreSample().bytes()));
}
BENCHMARK(BM_solfaScoreSize)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_staffScoreSize(benchmark::State& state)
{
    scoreSize(state, saved("staff", staffScore()));
}
BENCHMARK(BM_staffScoreSize)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
