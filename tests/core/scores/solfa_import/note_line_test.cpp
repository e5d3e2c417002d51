// Reading one source line as a note line: which lines carry notes, their beat cells, bar cuts and bar kinds, the
// words a drawn bar splits, the bars of a system merged across voices, and commas read as octave marks or not.
#include "core/models/solfa/solfa_cell.h"
#include "core/services/solfa/solfa_import_steps.h"

#include "tests/support/source_lines.h"

#include <QFuture>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <set>

using namespace sorel;
using namespace sorel::solfa_import::detail;

namespace {

QStringList cellTexts(const NoteLine& line)
{
    QStringList texts;
    for (const Cell& cell : line.cells)
        texts.append(cell.text);
    return texts;
}

QStringList split(const char* texts)
{
    return QString::fromUtf8(texts).split(u'/');
}

std::optional<NoteLine> plain(const char* text)
{
    return asNoteLine(SourceLine::fromText(QString::fromUtf8(text), 0));
}

SourceLineGeometry drawn(QList<double> bars, QList<double> halfBars = {})
{
    SourceLineGeometry geometry;
    geometry.bars = std::move(bars);
    geometry.halfBars = std::move(halfBars);
    return geometry;
}

QList<SourceLine> fixture(const char* name)
{
    return test::readSourceLines(QStringLiteral(SOREL_TEST_DATA "/") + QLatin1String(name));
}

} // namespace

TEST(NoteLine, TellsNoteLinesFromWordsAndNumbers)
{
    struct Case {
        const char* text;
        bool noteLine;
    };
    const Case cases[] = {
        {"d : r : m : f", true},
        {"d : r", false}, // one separator never makes a note line
        {"d r m f", true},
        {"d r m", false}, // too few words without separators
        {"D R M F", false}, // no lower-case note letter without separators
        {"d :r :m :f :s :l :t :x", true}, // 7 of 8 note-like words with separators
        {"d r m f s l t x", false}, // the same share without separators is too low
        {"Mpihira : 1 2 3", false},
        {"Dô dia F  2/4", false},
        {"Jesosy ô, Tompo ô, midera anao izahay", false},
        {"Grand Dieu, nous te bénissons", false},
        {"   ", false},
        {"| : |", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain(c.text).has_value(), c.noteLine) << c.text;
}

TEST(NoteLine, PlainTextCellsAndCuts)
{
    struct Case {
        const char* text;
        const char* cells;
        QList<int> cuts;
        bool leadingSeparator;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {"d :r :m | f :s :l |", "d/r/m/f/s/l", {3, 6}, false, {}},
        {"d : r | m : f", "d/r/m/f", {2}, false, {}},
        {": d : : r", "d//r", {}, true, {}},
        {"d . r : m : f", "d.r/m/f", {}, false, {}},
        {"Sop: d : r : m", "d/r/m", {}, false, QStringLiteral("Sop")},
        {"T1. d :r :m", "d/r/m", {}, false, QStringLiteral("T1")},
        {"d :r :m :| f", "d/r/m//f", {4}, false, {}}, // a separator then a plain bar leaves an empty beat
        {"| d :- :r | :m :f |", "d/-/r//m/f", {3, 6}, false, {}},
        {"d, :r :m,", "d,/r/m,", {}, false, {}},
        {"d :r, m :f", "d/r/m/f", {}, false, {}},
        {"d :r :m", "d/r/m", {}, false, {}}, // no bar at all: one run of cells
    };
    for (const Case& c : cases) {
        const auto line = plain(c.text);
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(cellTexts(*line), split(c.cells)) << c.text;
        EXPECT_EQ(line->barCuts, c.cuts) << c.text;
        EXPECT_EQ(line->leadingSeparator, c.leadingSeparator) << c.text;
        EXPECT_EQ(line->label, c.label) << c.text;
    }
    EXPECT_EQ(measureRuns(*plain("d :r :m | f :s :l |")).size(), 2);
    EXPECT_EQ(measureRuns(*plain("d :r :m")).size(), 1);
}

TEST(NoteLine, CommaAfterASyllableLowersItAndBetweenCellsDividesThem)
{
    struct Case {
        const char* text;
        QList<int> octaves;
    };
    const Case cases[] = {
        {"d, :r :m,", {-1, 0, -1}},
        {"d :r, m :f", {0, 0, 0, 0}},
        {"s, :d :r,, :m", {-1, 0, -2, 0}},
    };
    for (const Case& c : cases) {
        const auto line = plain(c.text);
        ASSERT_TRUE(line) << c.text;
        QList<int> octaves;
        for (const Cell& cell : line->cells)
            octaves.append(parseSolfaToken(cell.text).octave);
        EXPECT_EQ(octaves, c.octaves) << c.text;
    }
}

TEST(NoteLine, TypedBarKinds)
{
    struct Case {
        const char* text;
        const char* cells;
        QList<std::pair<int, BarKind>> kinds;
    };
    const Case cases[] = {
        {"‖: d :r :m :‖", "d/r/m", {{0, BarKind::repeatStart}, {3, BarKind::repeatEnd}}},
        {"d :r | m :f ‖", "d/r/m/f", {{2, BarKind::single}, {4, BarKind::doubled}}},
        {"d :r || m :f", "d/r/m/f", {{2, BarKind::doubled}}},
        {"d :r | m :f ┃", "d/r/m/f", {{2, BarKind::single}, {4, BarKind::thick}}},
        {"d :r :‖: m :f", "d/r/m/f", {{2, BarKind::repeatBoth}}},
        {"d :r : ‖ m", "d/r//m", {{3, BarKind::doubled}}}, // a colon apart from the bar is a beat
    };
    for (const Case& c : cases) {
        const auto line = plain(c.text);
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(cellTexts(*line), split(c.cells)) << c.text;
        EXPECT_FALSE(line->leadingSeparator) << c.text;
        for (const auto& [cut, kind] : c.kinds)
            EXPECT_EQ(barKindAt(*line, cut), kind) << c.text << " barre " << cut;
    }
}

TEST(NoteLine, DrawnBarsMakeMeasuresAndTheirKinds)
{
    const QList<SourceLine> lines = fixture("drawn_bars.json");

    // Four drawn bars and no bar in the text: the first stands before any cell, the last after them (thick).
    const auto measures = asNoteLine(lines[0]);
    ASSERT_TRUE(measures);
    EXPECT_EQ(cellTexts(*measures), split("d/r/m/f/s/l/s/-/-"));
    EXPECT_EQ(measures->barCuts, QList<int>({3, 6}));
    EXPECT_EQ(measureRuns(*measures).size(), 3);
    EXPECT_EQ(barKindAt(*measures, 3), BarKind::single);
    EXPECT_EQ(barKindAt(*measures, 6), BarKind::doubled);
    EXPECT_EQ(barKindAt(*measures, 9), BarKind::thick);
    EXPECT_EQ(measures->cells[0].left, 100);
    EXPECT_EQ(measures->cells[0].right, 106);

    // A separator right after a bar line opens the measure with an empty beat, and so do two separators.
    const auto empties = asNoteLine(lines[1]);
    ASSERT_TRUE(empties);
    EXPECT_TRUE(empties->leadingSeparator);
    EXPECT_EQ(cellTexts(*empties), split("d/r///m"));
    EXPECT_EQ(empties->barCuts, QList<int>({2}));

    // Octave marks and quotes joined across a run and between close words.
    const auto joined = asNoteLine(lines[2]);
    ASSERT_TRUE(joined);
    EXPECT_EQ(cellTexts(*joined), split("d'r/mr/m.,r/d/s/l"));
}

TEST(NoteLine, WideGapsBecomeHalfBarsOnlyWhenExpected)
{
    // "d :r" then a gap of four letters, then "m :f", between two drawn bars.
    const SourceLine line = test::glyphLine(QStringLiteral("d :r    m :f"), 100, 6, 0, 10, drawn({94, 190}));
    const auto cut = asNoteLine(line);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->barCuts, QList<int>({2}));
    EXPECT_TRUE(cut->halfBars.isEmpty());

    const auto halved = asNoteLine(line, true);
    ASSERT_TRUE(halved);
    EXPECT_TRUE(halved->barCuts.isEmpty());
    ASSERT_EQ(halved->halfBars.size(), 1);
    EXPECT_DOUBLE_EQ(halved->halfBars[0], (124.0 + 148.0) / 2);
    EXPECT_EQ(cellTexts(*halved), split("d/r/m/f"));

    // A drawn half bar of the line ends the cell before it; the separator after it opens an empty beat.
    const auto half = asNoteLine(test::glyphLine(QStringLiteral("d :r  :m :f"), 100, 6, 0, 10, drawn({94, 190}, {136})));
    ASSERT_TRUE(half);
    EXPECT_EQ(cellTexts(*half), split("d/r//m/f"));
    EXPECT_EQ(half->halfBars, QList<double>({136}));
}

TEST(NoteLine, TokensAndWordsSplitAtDrawnBars)
{
    // Octave marks stay in their word but not in the edge measured against bars.
    const QList<Item> items = tokenize(test::glyphLine(QStringLiteral("d', :r|"), 0, 6, 0, 10));
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].text, QStringLiteral("d',"));
    EXPECT_EQ(items[0].right, 18);
    EXPECT_EQ(items[0].noteRight, 6);
    EXPECT_EQ(items[1].kind, Kind::sep);
    EXPECT_EQ(items[3].kind, Kind::bar);
    EXPECT_EQ(items[3].text, QStringLiteral("|"));

    struct Case {
        const char* name;
        const char* text;
        double bar;
        int words;
    };
    const Case cases[] = {
        {"a line with separators splits", "dr :m", 6, 3},
        {"a word alone goes on", "drmf", 6, 1},
        {"a dash splits", "d- r", 6, 3},
        {"an apostrophe word splits at a bar before the glyph", "d'r m", 11.5, 3},
        {"a bar beyond the glyph's left edge does not", "d'r m", 12.8, 2},
        {"an octave mark never starts a word", "d' m", 5.5, 2},
    };
    for (const Case& c : cases) {
        const SourceLine line = test::glyphLine(QString::fromUtf8(c.text), 0, 6, 0, 10, drawn({c.bar}));
        int words = 0;
        for (const Item& item : tokenize(line))
            words += item.kind == Kind::word;
        EXPECT_EQ(words, c.words) << c.name;
    }
    // A mathematical bold one is a 1.
    EXPECT_EQ(tokenize(SourceLine({{QString::fromUtf8("\U0001D7CF"), 0, 6, std::nullopt}}, 0, 10)).at(0).text,
        QStringLiteral("1"));
}

TEST(NoteLine, NotesAtTheEdgesOfWords)
{
    for (const char* text : {"d", "fi", "s,", "t'’", "-", "\u2013", "mf,"})
        EXPECT_TRUE(endsWithNote(QString::fromUtf8(text))) << text;
    for (const char* text : {"", "d.", "fie", "D", "d-", "x"})
        EXPECT_FALSE(endsWithNote(QString::fromUtf8(text))) << text;
    for (const char* text : {"d", "sl", "-", "\u2013"})
        EXPECT_TRUE(startsWithNote(QString::fromUtf8(text))) << text;
    for (const char* text : {"", ".d", "D", "-d", ",r"})
        EXPECT_FALSE(startsWithNote(QString::fromUtf8(text))) << text;
}

TEST(SystemBars, VoicesVoteForFullAndHalfBars)
{
    const auto noteLineWith = [](QList<double> bars, QList<double> halves) {
        NoteLine line = *asNoteLine(SourceLine::fromText(QStringLiteral("d :r :m"), 0));
        line.source = test::glyphLine(QStringLiteral("d :r"), 0, 6, 0, 10, drawn(std::move(bars)));
        line.halfBars = std::move(halves);
        return line;
    };
    System fourVoices;
    fourVoices.noteLines = {noteLineWith({50, 100}, {}), noteLineWith({100}, {50}), noteLineWith({100}, {51}),
        noteLineWith({102}, {52})};
    const SystemBars bars = barKinds(fourVoices);
    EXPECT_EQ(bars.full, QList<double>({100}));
    EXPECT_EQ(bars.half, QList<double>({50}));

    // Votes split 2 against 2: full, since half the voices draw it full and full entries are not outnumbered.
    System split;
    split.noteLines = {noteLineWith({80}, {}), noteLineWith({81}, {}), noteLineWith({}, {80}), noteLineWith({}, {82})};
    EXPECT_EQ(barKinds(split).full, QList<double>({80}));
    EXPECT_TRUE(barKinds(split).half.isEmpty());

    System apart;
    apart.noteLines = {noteLineWith({10, 13, 20}, {}), noteLineWith({10, 13, 23.1}, {})};
    EXPECT_EQ(barKinds(apart).full, QList<double>({10, 20, 23.1}));
}

TEST(Commas, ACommaBetweenNotesIsAnOctaveMarkOnlyWhenThatIsCloser)
{
    struct Case {
        const char* name;
        QStringList cells;
        QStringList resolved;
    };
    const Case cases[] = {
        {"after d the low s is nearer", {"d", "s,d"}, {"d", "s,d"}},
        {"after m the s above is nearer", {"m", "s,d"}, {"m", "sd"}},
        {"the first cell keeps its commas", {"s,d", "m"}, {"s,d", "m"}},
        {"a tie of six semitones reads as near", {"d", "fi,s"}, {"d", "fis"}},
        {"all commas of a cell use the pitch before it", {"m", "s,d,s"}, {"m", "sds"}},
        {"a comma after a last note stays", {"m", "s,"}, {"m", "s,"}},
        {"rests carry the previous pitch", {"m", "", "-", "s,d"}, {"m", "", "-", "sd"}},
    };
    for (const Case& c : cases) {
        std::vector<SolfaMeasure> measures{SolfaMeasure::empty(2, int(c.cells.size()))};
        measures[0].beats[1] = c.cells;
        resolveCommas(measures, 1);
        EXPECT_EQ(measures[0].beats[1], c.resolved) << c.name;
        EXPECT_EQ(measures[0].beats[0], QStringList(c.cells.size(), QString())) << c.name;
    }
    // The previous pitch carries across measures, and measures without the voice are skipped.
    std::vector<SolfaMeasure> measures{SolfaMeasure::empty(2, 1), SolfaMeasure::empty(1, 1), SolfaMeasure::empty(2, 1)};
    measures[0].beats[1] = QStringList{QStringLiteral("m")};
    measures[2].beats[1] = QStringList{QStringLiteral("s,d")};
    resolveCommas(measures, 1);
    EXPECT_EQ(measures[2].beats[1], QStringList{QStringLiteral("sd")});
}

TEST(ImportPatterns, EveryPatternCompiles)
{
    const auto patterns = importPatterns();
    ASSERT_FALSE(patterns.isEmpty());
    for (const auto& [name, pattern] : patterns)
        EXPECT_TRUE(pattern->isValid()) << name << " : " << pattern->errorString().toStdString();
}

TEST(NoteLine, LongLinesAreRead)
{
    QString text;
    while (text.size() < 10000)
        text += QStringLiteral("d :r :m :f | ");
    const auto line = plain(text.toUtf8().constData());
    ASSERT_TRUE(line);
    const int measures = int(text.count(u'|'));
    EXPECT_EQ(line->cells.size(), 4 * measures);
    EXPECT_EQ(line->barCuts.size(), measures);
}

TEST(NoteLine, TwoWorkersReadingTheSameLinesAgree)
{
    QList<SourceLine> lines = fixture("drawn_bars.json");
    for (int i = 0; i < 300; ++i)
        lines.append(SourceLine::fromText(QStringLiteral("d :r :m | f, :s :l%1 | s :- :-").arg(i % 7), i));
    const auto readAll = [&lines] {
        QList<QStringList> read;
        for (const SourceLine& line : lines) {
            const auto noteLine = asNoteLine(line, true);
            read.append(noteLine ? cellTexts(*noteLine) : QStringList{line.text()});
        }
        return read;
    };
    // The same const lines, read on two pool threads at once.
    QFuture<QList<QStringList>> first = QtConcurrent::run(readAll);
    QFuture<QList<QStringList>> second = QtConcurrent::run(readAll);
    EXPECT_EQ(first.result(), second.result());
    EXPECT_EQ(first.result(), readAll());
}
