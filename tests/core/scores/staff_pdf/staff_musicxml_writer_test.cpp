// The MusicXML of drawn staff scores: voices, chords, marks and lyrics as the writer lays them out, texts XML cannot
// hold, and a four-part score read back by the MusicXML importer.
#include "core/services/solfa/musicxml_import.h"

#include "tests/core/scores/staff_pdf/staff_pdf_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

namespace smufl = testing::smufl;
using testing::StaffCurve;
using testing::StaffNote;
using testing::StaffScore;

// A note with the score's default glyph. `position` counts staff steps downward: in the chord test
// 2, 4 and 6 come out as D5, B4 and G4. `fraction` places the note across its measure and so sets
// the order in which the notes follow each other.
StaffNote note(int position, double fraction, int stem = 0)
{
    return {.position = position, .stem = stem, .at = fraction};
}

// Whether `xml` parses to its end, and for xmllint too when it is installed.
void expectWellFormed(const QString& xml)
{
    // atEnd() also becomes true on an error, so the loop ends on broken XML as well and hasError()
    // tells the two apart afterwards.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    // Without the tool the check by QXmlStreamReader has to do; the test is not skipped and does
    // not fail.
    if (xmllint.isEmpty())
        return;
    QProcess lint;
    lint.start(xmllint, {u"--noout"_s, u"-"_s});
    // An ASSERT in a helper leaves only the helper. The calling test is marked as failed but goes
    // on with its next line.
    ASSERT_TRUE(lint.waitForStarted());
    lint.write(xml.toUtf8());
    // Gives xmllint the end of its input. Without it the tool would go on waiting for more text
    // and the next line would run into its 30 seconds.
    lint.closeWriteChannel();
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST(StaffMusicXmlTest, ChordMarksAndLyricsOnItsFirstNote)
{
    // A half note of three heads on one stem. With the two notes after it, the measure holds 960 +
    // 480 + 480 = 1920 units, a quarter being 480.
    StaffNote chord{.glyph = smufl::half, .position = 2, .stem = 1, .chord = {4, 6}, .at = 0.2};
    const auto engraving = testing::built(testing::drawnPages({.measures = {{{chord, note(4, 0.6), note(3, 0.8)}}}}));
    // The event is changed by hand after the score has been built and before xml() is called. The
    // marks and lyrics thus test the writing alone, not their recognition on a page.
    detail::Event& first = engraving->events.front();
    ASSERT_EQ(first.heads.size(), 3u);
    first.slurStart = true;
    first.fermata = true;
    // A hyphen, an ampersand, a lone hyphen, an unmapped glyph and characters XML forbids.
    first.lyrics = {{1, u"Al-"_s}, {2, u"A&B<"_s}, {3, u"-"_s}, {4, u"\uFFFD\uFFFD"_s}, {5, u"x\u0001y\uFFFE"_s}};
    const QString xml = engraving->xml(1);
    // Slur, fermata and lyrics stand on the first note only; the others carry just the chord mark.
    // "Al-" loses its hyphen and becomes the beginning of a word. Verses 3 and 4 have nothing left
    // to write and vanish, yet "xy" keeps its number 5. The writer puts the notations before the
    // lyrics, and the comparison depends on that order.
    EXPECT_TRUE(xml.contains(
        u"<note><pitch><step>D</step><octave>5</octave></pitch><duration>960</duration><voice>1</voice>"
        "<staff>1</staff><notations><slur type=\"start\"/><fermata/></notations>"
        "<lyric number=\"1\"><syllabic>begin</syllabic><text>Al</text></lyric>"
        "<lyric number=\"2\"><syllabic>single</syllabic><text>A&amp;B&lt;</text></lyric>"
        "<lyric number=\"5\"><syllabic>single</syllabic><text>xy</text></lyric></note>\n"
        "<note><chord/><pitch><step>B</step><octave>4</octave></pitch><duration>960</duration><voice>1</voice>"
        "<staff>1</staff></note>\n"
        "<note><chord/><pitch><step>G</step><octave>4</octave></pitch>"_s))
        << xml.toStdString();
    // The last measure closes with the final bar line, drawn thin or not.
    EXPECT_TRUE(xml.endsWith(u"<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n"
                             "</measure>\n</part>\n</score-partwise>\n"_s));
    expectWellFormed(xml);
}

TEST(StaffMusicXmlTest, VoicesOfAMeasureBackedUpAndFilled)
{
    // The upper voice fills the measure, the lower one half of it.
    const StaffScore score{.measures = {{{note(6, 0.1, 1), note(6, 0.3, 1), note(6, 0.5, 1), note(6, 0.7, 1),
                                          note(1, 0.1, -1), note(1, 0.3, -1)}}}};
    const QString xml = testing::built(testing::drawnPages(score))->xml(1);
    // Four quarters of 480 fill the measure, so the writer goes back 4 * 480 = 1920 units to its
    // start before the second voice. The stems decide the voice: up for the first, down for the
    // second.
    const qsizetype backup = xml.indexOf(u"<backup><duration>1920</duration></backup>\n"_s);
    ASSERT_GT(backup, 0) << xml.toStdString();
    // The backup splits the text into two halves, so the counts show that the notes of the two
    // voices are not mixed.
    EXPECT_EQ(xml.left(backup).count(u"<voice>1</voice>"_s), 4);
    EXPECT_EQ(xml.mid(backup).count(u"<voice>2</voice>"_s), 2);
    // The lower voice has only 2 * 480 = 960 units. The forward of 1920 - 960 = 960 fills the
    // rest, so both voices reach the bar line at the same time.
    EXPECT_TRUE(xml.contains(u"<voice>2</voice><staff>1</staff></note>\n<forward><duration>960</duration></forward>\n"
                             "<barline"_s))
        << xml.toStdString();
}

TEST(StaffMusicXmlTest, ClefsFromTheLowestHeadOfTheFirstSystem)
{
    // The lower staff is drawn with an F clef in every case, but the written clef follows its
    // heads. Position 7 as the lowest still gives a G clef, position 8 gives an F clef even though
    // another head lies higher, and a staff without notes gets a G clef.
    const struct {
        std::vector<StaffNote> lower;
        const char* clef;
    } cases[] = {{{note(7, 0.3)}, "<sign>G</sign><line>2</line>"}, // G3
                 {{note(6, 0.3), note(8, 0.6)}, "<sign>F</sign><line>4</line>"}, // F3
                 {{}, "<sign>G</sign><line>2</line>"}};
    for (const auto& c : cases) {
        const StaffScore score{.staves = 2, .clefs = {smufl::gClef, smufl::fClef},
                               .measures = {{{note(4, 0.3)}, c.lower}}};
        const QString xml = testing::built(testing::drawnPages(score))->xml(2);
        // The search text starts at the number of staves, so it pins the order too: the clef of
        // the upper staff first, then that of the lower one.
        EXPECT_TRUE(xml.contains(u"<staves>2</staves>\n<clef number=\"1\"><sign>G</sign><line>2</line></clef>\n"
                                 "<clef number=\"2\">"_s + QString::fromLatin1(c.clef)))
            << xml.toStdString();
    }
}

TEST(StaffMusicXmlTest, FourPartScoreReadBackByTheImporter)
{
    // Soprano, alto, tenor and bass on four staves, eight measures of 3/4 in F, a tie over a bar line, a slur,
    // "mf" and two verses under the soprano, a title and a composer.
    StaffScore score{.staves = 4, .clefs = {smufl::gClef, smufl::gClef, smufl::gClef, smufl::fClef}, .fifths = -1,
                     .time = u"3/4"_s, .measuresPerSystem = 2, .systemsPerPage = 2, .space = 6, .staffDistance = 60};
    // Every measure has three quarters on every staff. The first and third staves step down
    // through positions 3, 4 and 5; the other two repeat position 4.
    for (int m = 0; m < 8; ++m) {
        std::vector<std::vector<StaffNote>> staves;
        for (int s = 0; s < 4; ++s)
            staves.push_back({note(3 + s % 2, 0.15), note(4, 0.45), note(5 - s % 2, 0.75)});
        if (m == 0)
            staves[0].push_back({.glyph = smufl::mezzo, .position = -6, .at = 0.15});
        // The f stands 7 / 195, about 0.036 of the measure, to the right of the m. The two
        // separate glyphs have to come out as one "mf".
        if (m == 0)
            staves[0].push_back({.glyph = smufl::forte, .position = -6, .at = 0.15 + 7.0 / 195});
        score.measures.push_back(staves);
    }
    score.measures[2][0][2].position = 5; // tied to the first note of measure 4
    // The loop gave this note position 3. Both ends of the first curve must have the same pitch
    // for it to be read as a tie; the second curve runs from position 3 to position 5 and is read
    // as a slur.
    score.measures[3][0][0].position = 5;
    score.curves = {{.measure = 2, .note = 2, .toMeasure = 3, .toNote = 0},
                    {.measure = 4, .note = 0, .toMeasure = 4, .toNote = 2}};
    // Two verses under the soprano, a title and a composer above the music.
    for (int m = 0; m < 8; ++m)
        for (int n = 0; n < 3; ++n)
            for (int verse = 0; verse < 2; ++verse)
                score.lyrics.push_back({.measure = m, .note = n,
                                        .text = QByteArray(verse == 0 ? "la" : "lo") + QByteArray::number(m * 3 + n),
                                        .below = 10 + 10 * double(verse), .size = 7});
    // y grows upward here: the title lies at 821.89 and the composer at 801.89, both above `top`,
    // and the title is also the larger of the two.
    const double top = 841.89 - 80;
    score.texts = {{.text = "Cantique", .x = 240, .y = top + 60, .size = 18},
                   {.text = "M. Bernard", .x = 420, .y = top + 40, .size = 10}};
    detail::Engraving built(testing::drawnPages(score));
    const StaffPdfScore read = built.build();
    EXPECT_EQ(read.title, u"Cantique"_s);
    EXPECT_EQ(read.composer, u"M. Bernard"_s);
    const detail::Engraving* engraving = &built;
    const QString xml = read.xml;
    expectWellFormed(xml);
    // Exactly one of each: the curve over the bar line must not be written as a slur as well, nor
    // the slur as a tie.
    EXPECT_EQ(xml.count(u"<tie type=\"start\"/>"_s), 1);
    EXPECT_EQ(xml.count(u"<slur type=\"start\"/>"_s), 1);
    EXPECT_TRUE(xml.contains(u"<dynamics><mf/></dynamics></direction-type><offset>0</offset>"_s))
        << xml.toStdString();

    // From here on the XML is judged by what the importer makes of it, so writer and importer have
    // to agree on voices, key, time and verses.
    const SolfaImportResult result = MusicXmlImporter::parse(xml);
    const SolfaDoc& doc = *result.doc;
    EXPECT_EQ(doc.voiceCount(), 4);
    EXPECT_EQ(doc.key, u"F"_s);
    EXPECT_EQ(doc.time, u"3/4"_s);
    int measures = 0;
    int notes = 0;
    for (const SolfaSystem& system : doc.systems)
        for (const SolfaMeasure& measure : system.measures) {
            ++measures;
            // One quarter per beat means that no cell may be empty. The second note of the tie
            // counts too, so its cell must also hold something.
            for (int voice = 0; voice < 4; ++voice)
                for (int beat = 0; beat < 3; ++beat)
                    notes += measure.cell(voice, beat).trimmed().isEmpty() ? 0 : 1;
        }
    EXPECT_EQ(measures, 8);
    // 8 measures of 4 voices with 3 beats, 96 in all.
    EXPECT_EQ(notes, 8 * 4 * 3);
    EXPECT_EQ(doc.title, u"Cantique"_s);
    // The syllables by verse, measure by measure.
    std::vector<QString> verses[2];
    for (const SolfaSystem& system : doc.systems) {
        // The lyrics are kept by voice, and voice 0 is the soprano. A system without them stops
        // the test before the iterator is used.
        const auto soprano = system.lyrics.find(0);
        ASSERT_NE(soprano, system.lyrics.end());
        ASSERT_EQ(soprano->second.size(), 2);
        // Collects across systems, verse by verse, then measure by measure, so that the numbering
        // of the syllables can be checked in one run.
        for (int verse = 0; verse < 2; ++verse)
            for (const QStringList& measure : soprano->second[verse])
                for (const QString& syllable : measure)
                    verses[verse].push_back(syllable);
    }
    // 8 measures of 3 notes. Both sizes must be certain before the loop below takes the syllables
    // by index.
    ASSERT_EQ(verses[0].size(), 24u);
    ASSERT_EQ(verses[1].size(), 24u);
    for (int i = 0; i < 24; ++i) {
        // The number in a syllable is measure * 3 + note, so the last note of the fourth measure
        // sings "la11". A lost, doubled or moved syllable shows at its own place, and one that
        // slipped into the other verse shows by "la" or "lo".
        EXPECT_EQ(verses[0][size_t(i)], u"la"_s + QString::number(i));
        EXPECT_EQ(verses[1][size_t(i)], u"lo"_s + QString::number(i));
    }
}

} // namespace
} // namespace sorel
