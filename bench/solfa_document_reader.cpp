// Sol-fa documents read into source lines as the score import reads them: the 24-page sol-fa score of the PDF
// layer's fixture generator, page by page (text page, fonts and lines, timed on the PDF thread: "median_ms" and
// "max_ms" over every page of every run) and whole through the reader's task on the calling thread
// ("per_page_ms"); and a Word document of 5,000 paragraphs of notes and lyrics.
#include "core/services/pdf/pdf_document.h"
#include "core/services/pdf/pdf_engine.h"
#include "core/services/score_reading/solfa_document_reader.h"

#include "bench/core_main.h"
#include "tests/core/pdf/pdf/pdf_samples.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_bytes.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace sorel;

namespace {

// Generates the PDF on the first call and hands the same path to both PDF benchmarks afterwards.
// The directory is a static too, since QTemporaryDir deletes its folder when destroyed and the
// file must outlast every run.
const QString& scorePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("cantiques.pdf"));
        testing::solfaScoreSample().save(file);
        return file;
    }();
    return path;
}

// Takes its values by copy, so sorting leaves the caller's order alone. The list must not be
// empty. An even count gives the upper of the two middle values: with 72 page times (24 pages, 3
// runs) it is index 36, the 37th smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_pdfPageLines(benchmark::State& state)
{
    // Fetched before the loop, so that writing the sample on the first call is not timed.
    const QString path = scorePath();
    std::vector<double> times;
    std::size_t lines = 0;
    for (auto _ : state) {
        // The job does its own timing and returns it with the line count; `result()` then holds
        // this thread until the job is over. The iteration's own time therefore also includes
        // opening the document and the hand-over between threads, which the page times leave out.
        const auto run = PdfEngine::shared()
                             .run([path] {
                                 const PdfDocument document = PdfDocument::open(path);
                                 std::vector<double> pages;
                                 std::size_t count = 0;
                                 for (int i = 0; i < document.pageCount(); ++i) {
                                     // A fresh clock for each page: size, text extraction and line
                                     // building count, opening the document does not.
                                     QElapsedTimer clock;
                                     clock.start();
                                     const double height = document.pageSize(i).height;
                                     count += std::size_t(
                                         detail::pageLines(detail::pageTextOf(document.textPage(i)), {}, height).size());
                                     pages.push_back(double(clock.nsecsElapsed()) / 1e6);
                                 }
                                 return std::pair{pages, count};
                             })
                             .result();
        // Page times pile up over the runs, while the line count is replaced, so "lines" stands
        // for one reading of the document.
        times.insert(times.end(), run.first.begin(), run.first.end());
        lines = run.second;
    }
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_pdfPageLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_pdfDocument(benchmark::State& state)
{
    const QString path = scorePath();
    QElapsedTimer clock;
    double total = 0;
    for (auto _ : state) {
        clock.start();
        const QList<SourceLine> lines = test::await(SolfaDocumentReader::pdf(path, [](const SolfaMargins&) {}));
        total += double(clock.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(lines.size());
    }
    // The divisor 24 is the sample's page count and must follow it: 720 ms over 3 iterations would
    // give 720 / 3 / 24 = 10 ms a page.
    state.counters["per_page_ms"] = total / double(state.iterations()) / 24;
}
BENCHMARK(BM_pdfDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

const QByteArray& largeWordDocument()
{
    static const QByteArray bytes = [] {
        QByteArray body;
        for (int i = 0; i < 5000; ++i) {
            // Even paragraphs carry notes in two runs split by a tab, odd ones lyrics in italics:
            // 2,500 of each.
            if (i % 2 == 0)
                body += "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:rPr><w:b/>"
                        "</w:rPr><w:t xml:space=\"preserve\">| d :r .m :f |s :- :l .t |</w:t></w:r><w:r><w:tab/>"
                        "<w:t>d' :t :l :s |f .m :r :d |</w:t></w:r></w:p>";
            else
                body += "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>Nza - mbe a - ko - ki - sa ba - to ba ye</w:t></w:r></w:p>";
        }
        const QByteArray document =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
            + body + "</w:body></w:document>";
        return test::zipBytes({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", document}});
    }();
    return bytes;
}

void BM_wordDocument(benchmark::State& state)
{
    // Built ahead of the loop, which then times the reading alone.
    const QByteArray& bytes = largeWordDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(SolfaDocumentReader::docx(bytes).size());
    state.counters["file_kb"] = double(bytes.size()) / 1024;
}
BENCHMARK(BM_wordDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
