// The raster half of reading a sol-fa PDF page. "median_ms" of the page pass over one A4 page rendered at 2 pixels
// per point with 40 lines (bars, rules, a brace; bound 60 ms), of the same pass over a page of 60 million pixels
// (the largest render the PDF layer gives), and of the drawn-letter recognition of 400 outlines against 1,500
// text characters on a page at 6 pixels per point (bound 1.5 s).
#include "core/services/score_reading/drawn_letters.h"
#include "core/services/score_reading/solfa_page_raster.h"

#include "bench/core_main.h"
#include "tests/core/scores/solfa_raster/raster_canvas.h"
#include "tests/support/source_lines.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace sorel;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// 20 systems of a note line and a lyric line at the top of a page rendered at 2 pixels per point, with the bars,
// rules and braces a sol-fa score draws.
struct ScorePage {
    QList<SourceLine> lines;
    PdfRaster raster;
};

ScorePage scorePage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QPainter painter(&image);
    ScorePage page;
    for (int system = 0; system < 20; ++system) {
        const double y = 60 + system * 38;
        page.lines.append(test::glyphLine(QStringLiteral("d :r :m :f  s :l :t :d  r :m :f :s  l :t :d :r"), 72, 9.5, y, 9));
        page.lines.append(test::glyphLine(QStringLiteral("Gloire a Dieu dans les lieux tres hauts et paix"), 72, 9.5, y + 14, 9));
        for (const double x : {70.0, 185.0, 300.0, 415.0, 530.0})
            painter.fillRect(QRectF(2 * x, 2 * (y - 9), 1.5, 2 * 18), Qt::black);
        painter.fillRect(QRectF(2 * 90, 2 * (y + 7), 2 * 60, 1), Qt::black);
        painter.fillRect(QRectF(2 * 200, 2 * (y + 7), 2 * 40, 1), Qt::black);
        if (system % 2 == 0) {
            QPainterPath brace;
            brace.moveTo(2 * 64, 2 * (y - 8));
            brace.quadTo(2 * 58, 2 * (y + 10), 2 * 64, 2 * (y + 30));
            painter.strokePath(brace, QPen(Qt::black, 2));
        }
    }
    painter.end();
    page.raster = test::rasterOf(image);
    return page;
}

void passOver(benchmark::State& state, const ScorePage& page)
{
    std::vector<double> times;
    std::size_t bars = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const detail::PageAnalysis analysis = detail::analyzePage(&page.raster, page.lines, 0);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        bars = 0;
        for (const SourceLine& line : analysis.lines)
            bars += std::size_t(line.bars().size());
    }
    state.counters["median_ms"] = median(times);
    state.counters["bars"] = double(bars);
}

void BM_pagePass(benchmark::State& state)
{
    static const ScorePage page = scorePage(1191, 1684);
    passOver(state, page);
}
BENCHMARK(BM_pagePass)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_pagePassOf60Megapixels(benchmark::State& state)
{
    static const ScorePage page = scorePage(5'000, 12'000);
    passOver(state, page);
}
BENCHMARK(BM_pagePassOf60Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);

// 30 rows of 50 text characters (40 kinds of letter, each a block of its own shape) and 400 outlines drawn beside
// them in the same rows, on a page rendered at 6 pixels per point.
struct LetterPage {
    detail::PageText text;
    std::vector<detail::GlyphBox> shapes;
    PdfRaster raster;
};

LetterPage letterPage()
{
    constexpr double pageHeight = 842;
    const QString kinds = QStringLiteral("abcdefghijklmnopqrstuvwxyzDLMRSTéèà:.,;'");
    QImage image(3572, 5052, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(6, 6);
    LetterPage page;
    const auto letter = [&](int kind, double x, double top) {
        // Each kind inks its own part of a 5 × 7 box.
        painter.fillRect(QRectF(x + (kind % 5) * 0.8, top, 1.2, 7), Qt::black);
        painter.fillRect(QRectF(x, top + (kind / 5) * 0.8, 5, 0.9), Qt::black);
    };
    for (int row = 0; row < 30; ++row) {
        const double top = 40 + row * 25;
        for (int i = 0; i < 50; ++i) {
            const int kind = (row * 7 + i) % int(kinds.size());
            const double x = 20 + i * 6;
            letter(kind, x, top);
            page.text.text += kinds.at(kind);
            page.text.boxes.push_back({x, pageHeight - top - 7, x + 5, pageHeight - top});
        }
        for (int i = 0; i < 14 && page.shapes.size() < 400; ++i) {
            const int kind = (row * 3 + i) % int(kinds.size());
            const double x = 330 + i * 18;
            letter(kind, x, top);
            page.shapes.push_back({x, top, x + 5, top + 7});
        }
        page.text.text += QLatin1Char('\n');
        page.text.boxes.push_back({});
    }
    painter.end();
    page.raster = test::rasterOf(image);
    return page;
}

void BM_drawnLetters(benchmark::State& state)
{
    static const LetterPage page = letterPage();
    std::vector<double> times;
    std::size_t found = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        found = detail::drawnLetters(page.text, page.shapes, 842, [] { return std::optional<PdfRaster>(page.raster); })
                    .size();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = median(times);
    state.counters["outlines"] = double(page.shapes.size());
    state.counters["found"] = double(found);
}
BENCHMARK(BM_drawnLetters)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
