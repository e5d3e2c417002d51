// The sol-fa text import on a background worker while the user waits for the import dialog: the lines of a
// 20-page PDF score (2,000 lines of about 60 glyphs, note lines with 4 or 5 drawn bars, lyric lines between them,
// rows of numbers, chords and marks over the systems, each glyph with its font) read as note lines and by the
// readers of the other lines, its systems assembled, and single lines of 10,000 and 20,000 characters, which must
// cost in proportion to their length; then the whole import of a score of 2,000 and of 4,000 lines and of a hymn
// of 60 plain-text lines; then the import dialog's waits: that hymn analysed from its .txt file, and the 2,000-line
// score parsed again with another key, each with the longest gap between the ticks of a timer on the waiting thread. Each
// repetition is one pass; the aggregates give the median, p90 and the worst.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/models/solfa/solfa_source.h"
#include "core/services/solfa/solfa_import_steps.h"
#include "core/services/solfa/solfa_importer.h"
#include "core/services/solfa/solfa_text_importer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace sorel {
namespace {

const SolfaFontStyle notesFont{QStringLiteral("Times New Roman"), 11, false, false};
const SolfaFontStyle lyricsFont{QStringLiteral("Times New Roman"), 10, false, true};

// Glyphs of the widths a PDF page gives them: narrow separators and blanks, wider letters.
QList<SolfaGlyph> pdfGlyphs(const QString& text, double& x, const SolfaFontStyle& style)
{
    QList<SolfaGlyph> glyphs;
    for (const QChar c : text) {
        const double width = c == u':' || c == u' ' ? 2.75 : c == u'\'' || c == u',' || c == u'.' ? 2.5 : 5.5;
        glyphs.append({QString(c), x, x + width, style});
        x += width;
    }
    return glyphs;
}

// A note line of `measures` measures of four beats with a drawn bar before, between and after them.
SourceLine pdfNoteLine(int measures, int seed, double y)
{
    static const QString beats[] = {QStringLiteral("d"), QStringLiteral("r.,m"), QStringLiteral("s,"),
        QStringLiteral("-"), QStringLiteral("f.m"), QStringLiteral("t,.d"), QStringLiteral("l"), QStringLiteral("fi")};
    double x = 56;
    SourceLineGeometry geometry;
    geometry.bars.append(x - 3);
    QList<SolfaGlyph> glyphs;
    for (int m = 0; m < measures; ++m) {
        QString text;
        for (int b = 0; b < 4; ++b)
            text += (b ? QStringLiteral(" :") : QStringLiteral(" ")) + beats[(seed + m * 4 + b) % 8];
        glyphs += pdfGlyphs(text + QStringLiteral("  "), x, notesFont);
        geometry.bars.append(x - 4);
    }
    geometry.thickBars.append(geometry.bars.last());
    return SourceLine(std::move(glyphs), y, 11, std::move(geometry));
}

SourceLine pdfLyricLine(int seed, double y)
{
    static const QString verses[] = {QStringLiteral("Ry Jeso Tompo ô, midera Anao izahay, mba henoy"),
        QStringLiteral("Gloire à toi, Seigneur Jésus, gloire à toi pour l'éternité"),
        QStringLiteral("Je- sus ko- ta- na mo- to- nu, a- le- lu- ia a- men")};
    double x = 60;
    return SourceLine(pdfGlyphs(verses[seed % 3], x, lyricsFont), y, 10);
}

// A row of measure numbers, of chords or of marks over a system.
SourceLine pdfRowLine(int seed, double y)
{
    static const QString rows[] = {QStringLiteral("%1        %2        %3        %4"),
        QStringLiteral("G        D/F#        Em        C7"), QStringLiteral("mf        cresc.        \U0001D110")};
    const int row = seed % 3;
    QString text = rows[row];
    if (row == 0)
        text = text.arg(seed).arg(seed + 1).arg(seed + 2).arg(seed + 3);
    double x = 60;
    return SourceLine(pdfGlyphs(text, x, notesFont), y, 9);
}

// Systems of note lines with a lyric line under each and a row of numbers, chords or marks over them: 2,000 lines.
QList<SourceLine> pdfDocument()
{
    QList<SourceLine> lines;
    for (int i = 0; lines.size() < 2000; ++i) {
        const double y = 40 + double(i) * 14;
        if (i % 10 == 0)
            lines.append(pdfRowLine(i / 10, y));
        else if (i % 5 == 4)
            lines.append(pdfLyricLine(i, y));
        else
            lines.append(pdfNoteLine(3 + i % 2, i, y));
    }
    return lines;
}

void BM_NoteLinesOfADocument(benchmark::State& state)
{
    const QList<SourceLine> lines = pdfDocument();
    qsizetype glyphs = 0;
    for (const SourceLine& line : lines)
        glyphs += line.glyphs().size();
    int noteLines = 0;
    for (auto _ : state) {
        noteLines = 0;
        for (const SourceLine& line : lines)
            noteLines += solfa_import::detail::asNoteLine(line).has_value();
        benchmark::DoNotOptimize(noteLines);
    }
    state.counters["lines"] = double(lines.size());
    state.counters["glyphs_per_line"] = double(glyphs) / double(lines.size());
    state.counters["note_lines"] = noteLines;
}
BENCHMARK(BM_NoteLinesOfADocument)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

// Every reader of the lines around note lines, as the pass asks them: over the lines of the document that are not
// note lines (with `all` set, over every line), and the key and time statements over their texts.
void BM_ReadersOfADocument(benchmark::State& state)
{
    using namespace solfa_import::detail;
    QList<SourceLine> lines = pdfDocument();
    if (state.range(0) == 0)
        lines.removeIf([](const SourceLine& line) { return asNoteLine(line).has_value(); });
    QStringList texts;
    for (const SourceLine& line : lines)
        texts.append(line.text());
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const SourceLine& line : lines) {
            found += asChords(line).has_value();
            found += !asVoltas(line).isEmpty();
            const auto numbers = asNumbers(line);
            found += numbers.has_value();
            found += asMarks(line, numbers.has_value()).has_value();
            found += !numberLineMarks(line).isEmpty();
            found += beatsFromCount(line.text()).has_value();
        }
        found += scanStatements(texts).key.has_value();
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines"] = double(lines.size());
    state.counters["readings"] = found;
}
BENCHMARK(BM_ReadersOfADocument)->ArgName("all")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

// System assembly over the 80 systems of a score of that size: four voices of four measures with two verses,
// marks and chords each.
void BM_BuildSystems(benchmark::State& state)
{
    using namespace solfa_import::detail;
    std::vector<System> systems(80);
    for (int s = 0; s < 80; ++s) {
        const double top = 40 + double(s) * 100;
        for (int v = 0; v < 4; ++v)
            systems[std::size_t(s)].noteLines.push_back(*asNoteLine(pdfNoteLine(4, s + v, top + 14 * v)));
        systems[std::size_t(s)].lyricLines = {{0, pdfLyricLine(s, top + 7)}, {3, pdfLyricLine(s + 1, top + 50)}};
        systems[std::size_t(s)].marks = {{60, SolfaMark{0, QStringLiteral("mf"), {}, {}}}};
        systems[std::size_t(s)].chords = {{60, QStringLiteral("G")}, {120, QStringLiteral("D7")}};
    }
    std::size_t measures = 0;
    for (auto _ : state) {
        measures = 0;
        std::set<QString> repeatEnds;
        for (System& system : systems)
            measures += buildSystem(system, 4, 4, {}, repeatEnds).system.measures.size();
        benchmark::DoNotOptimize(measures);
    }
    state.counters["measures"] = double(measures);
}
BENCHMARK(BM_BuildSystems)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

// One line of `state.range(0)` characters with a drawn bar after every measure.
void BM_LongNoteLine(benchmark::State& state)
{
    const double perMeasure = double(pdfNoteLine(8, 0, 0).glyphs().size()) / 8;
    const SourceLine line = pdfNoteLine(int(std::ceil(double(state.range(0)) / perMeasure)), 0, 0);
    std::size_t cells = 0;
    for (auto _ : state) {
        const auto noteLine = solfa_import::detail::asNoteLine(line);
        cells = noteLine ? std::size_t(noteLine->cells.size()) : 0;
        benchmark::DoNotOptimize(cells);
    }
    state.counters["characters"] = double(line.glyphs().size());
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_LongNoteLine)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(30)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

// A whole score of `lines` lines: systems of a row of numbers, chords or marks, then soprano and alto, two lyric
// lines, tenor and bass, each system 40 points below the last.
QList<SourceLine> pdfScore(int count)
{
    QList<SourceLine> lines;
    for (int s = 0; lines.size() < count; ++s) {
        const double top = 40 + double(s) * 140;
        lines.append(pdfRowLine(s, top));
        lines.append(pdfNoteLine(4, s, top + 14));
        lines.append(pdfNoteLine(4, s + 1, top + 28));
        lines.append(pdfLyricLine(s, top + 42));
        lines.append(pdfLyricLine(s + 1, top + 56));
        lines.append(pdfNoteLine(4, s + 2, top + 70));
        lines.append(pdfNoteLine(4, s + 3, top + 84));
    }
    return lines.mid(0, count);
}

// The whole import of a document of 2,000 and of 4,000 lines (the larger must cost about twice as much).
void BM_ParseDocument(benchmark::State& state)
{
    const QList<SourceLine> lines = pdfScore(int(state.range(0)));
    std::size_t systems = 0;
    for (auto _ : state) {
        const SolfaImportResult result = SolfaTextImporter::parse(lines);
        systems = result.doc->systems.size();
        benchmark::DoNotOptimize(systems);
    }
    state.counters["lines"] = double(lines.size());
    state.counters["systems"] = double(systems);
}
BENCHMARK(BM_ParseDocument)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

// A hymn of 60 plain-text lines: header, then systems of four voices with two verses between alto and tenor.
QStringList hymnTexts()
{
    QStringList texts = {QStringLiteral("Andriamanitra Fiadanana"), QStringLiteral("Doh is Bb.   4/4"), QString()};
    while (texts.size() < 60) {
        texts += {QStringLiteral("S. d :m :s :d' | t :l :s :- | l :s :f :m | r :- :- :- |"),
            QStringLiteral("A. d :d :m :m  | r :f :m :- | f :m :r :d | t,:- :- :- |"),
            QStringLiteral("1. An-dria-ma-ni-tra o, Tom-po-nay, mi-an-tra a-nay"),
            QStringLiteral("2. Ny fo-nay re-ty a-to-lo-ra-nay A-nao"),
            QStringLiteral("T. m :s :d':s  | s :d':d':- | d':d':l :s | s :- :- :- |"),
            QStringLiteral("B. d :d :d :m  | s :f :d :- | f,:s,:l,:d | s,:- :- :- |"), QString()};
    }
    return texts.mid(0, 60);
}

void BM_ParseHymn(benchmark::State& state)
{
    const QStringList texts = hymnTexts();
    QList<SourceLine> lines;
    for (qsizetype i = 0; i < texts.size(); ++i)
        lines.append(SourceLine::fromText(texts[i], double(i)));
    std::size_t systems = 0;
    for (auto _ : state) {
        systems = SolfaTextImporter::parse(lines).doc->systems.size();
        benchmark::DoNotOptimize(systems);
    }
    state.counters["systems"] = double(systems);
}
BENCHMARK(BM_ParseHymn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);


// The longest gap, in milliseconds, between the ticks of a 4 ms timer on the calling thread while `task` runs:
// how long the user-interface thread was kept from its events.
template <typename T>
T awaitTicking(QCoro::Task<T>&& task, double& longestGapMs)
{
    QElapsedTimer since;
    since.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    tick.start(4);
    T result = benchAwait(std::move(task), nullptr, true);
    longestGapMs = std::max(longestGapMs, double(since.nsecsElapsed()) / 1e6);
    return result;
}

// The import dialog's wait for the same hymn saved as a .txt file: read, decoded and parsed on a worker, the
// user-interface thread turning its event loop meanwhile (the longest gap of its timer as a counter).
void BM_AnalyzeHymnFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Andriamanitra_Fiadanana.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(hymnTexts().join(u'\n').toUtf8()) < 0) {
        state.SkipWithError("fichier du cantique impossible à écrire");
        return;
    }
    file.close();
    double longestGapMs = 0;
    std::size_t systems = 0;
    for (auto _ : state) {
        const SolfaAnalysis analysis = awaitTicking(SolfaImporter::analyze(path), longestGapMs);
        systems = analysis.result->doc->systems.size();
        benchmark::DoNotOptimize(systems);
    }
    state.counters["systems"] = double(systems);
    state.counters["longestGapMs"] = longestGapMs;
}
BENCHMARK(BM_AnalyzeHymnFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

// The re-parse of the 2,000-line score with another key, as the dialog asks for it, with the longest gap of the
// user-interface thread's timer meanwhile.
void BM_ReparseDocument(benchmark::State& state)
{
    SolfaAnalysis analysis;
    analysis.path = QStringLiteral("/partitions/Recueil_complet.pdf");
    analysis.source = SolfaSource::solfa;
    analysis.lines = pdfScore(2000);
    analysis.margins = SolfaMargins{};
    double longestGapMs = 0;
    std::size_t systems = 0;
    for (auto _ : state) {
        const std::optional<SolfaImportResult> result = awaitTicking(
            SolfaImporter::reparseInBackground(analysis, QStringLiteral("D"), QStringLiteral("3/4")), longestGapMs);
        systems = result ? result->doc->systems.size() : 0;
        benchmark::DoNotOptimize(systems);
    }
    state.counters["systems"] = double(systems);
    state.counters["longestGapMs"] = longestGapMs;
}
BENCHMARK(BM_ReparseDocument)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
