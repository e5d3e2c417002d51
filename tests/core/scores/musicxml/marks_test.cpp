// Chords, directions, tempo, bar lines, repeats, endings, fermatas, articulations and slurs of a MusicXML score.
#include "musicxml_fixture.h"

#include "core/models/solfa/solfa_marks.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::testing;
using namespace sorel::musicxml_import::detail;

namespace {

// An offset, counted in divisions, moves the direction away from the current position; 0 writes no
// element at all.
QString directionXml(const QString& inside, int offset = 0)
{
    const QString offsetText = offset ? QStringLiteral("<offset>%1</offset>").arg(offset) : QString();
    return QStringLiteral("<direction><direction-type>%1</direction-type>%2</direction>").arg(inside, offsetText);
}

QString wordsXml(const QString& words)
{
    return directionXml(QStringLiteral("<words>%1</words>").arg(words));
}

// One 4/4 measure of four quarter notes with `before` ahead of the first note.
std::shared_ptr<SolfaDoc> measureWith(const QString& before, bool scanned = false)
{
    // `before` stands at position 0, so a direction in it without an offset falls on beat 0.
    return importedDoc(onePartXml({before + noteXml("C5", 1) + noteXml("C5", 1) + noteXml("C5", 1) + noteXml("C5", 1)}),
        scanned);
}

// Writes each mark as code@beat, followed by v and the voice if it belongs to one, and by a colon
// and the text if it has one: "trille@2v0", "text@0:avec joie". The marks keep their stored order,
// so comparisons check that as well.
QStringList marksOf(const SolfaMeasure& measure)
{
    QStringList marks;
    for (const SolfaMark& mark : measure.marks)
        marks.push_back(QStringLiteral("%1@%2%3%4")
                            .arg(mark.code)
                            .arg(mark.beat)
                            .arg(mark.voice ? QStringLiteral("v%1").arg(*mark.voice) : QString(),
                                mark.text ? QStringLiteral(":") + *mark.text : QString()));
    return marks;
}

} // namespace

TEST(MusicXmlMarks, HarmonyFixtureSpellsChordsOnTheirBeats)
{
    const auto doc = importedDoc(MusicXmlImporter::decode(dataFile("71-harmony.musicxml")));
    // Bb7/F and C stand at position 0: the first stays. G7sus at beat 1 is replaced by F#m7b5/C# later in the
    // same beat; a root without a step is no chord.
    const std::map<int, QString> expected{{0, "Bb7/F"}, {1, "F#m7b5/C#"}, {2, "D"}};
    // Chords are keyed by beat, with one text for each. Comparing the whole map also proves that
    // the root without a step left no entry.
    EXPECT_EQ(measureAt(*doc, 0).chords, expected);
}

TEST(MusicXmlMarks, DirectionWordsBecomeJumpsFineChordsOrMarks)
{
    // Each row expects one kind of result and leaves the other fields empty, so words read in two
    // ways at once would fail.
    struct Case {
        QString words;
        std::optional<QString> jump;
        bool fine;
        std::map<int, QString> chords;
        QStringList marks;
    };
    // "al Fine" belongs to the jump and does not set fine. A lone F is the dynamic forte, not the
    // chord of F, while several chord names in a row are chords. "So1 D0" is no chord text as
    // written, so its digits are mended to letters.
    const std::vector<Case> cases{
        {"D.C. al Fine", "DC", false, {}, {}},
        {"Fine", std::nullopt, true, {}, {}},
        {"D.S.", "DS", false, {}, {}},
        {"D.S. al Fine", "DS", false, {}, {}},
        {"Dal Segno", "DS", false, {}, {}},
        {"avec joie", std::nullopt, false, {}, {"text@0:avec joie"}},
        // Letters around "d s" make a word, not a jump.
        {"Grand solo", std::nullopt, false, {}, {"text@0:Grand solo"}},
        {"hands", std::nullopt, false, {}, {"text@0:hands"}},
        {"Ad Sanctum", std::nullopt, false, {}, {"text@0:Ad Sanctum"}},
        {"C G Am", std::nullopt, false, {{0, "C G Am"}}, {}},
        {"F", std::nullopt, false, {}, {"f@0"}},
        {"So1 D0", std::nullopt, false, {{0, "Sol Do"}}, {}},
        // A clean file's chords are read as written before any scanning fix.
        {"C13", std::nullopt, false, {{0, "C13"}}, {}},
        {"G11", std::nullopt, false, {{0, "G11"}}, {}},
    };
    for (const Case& each : cases) {
        const auto doc = measureWith(wordsXml(each.words));
        const SolfaMeasure& measure = measureAt(*doc, 0);
        EXPECT_EQ(measure.jump, each.jump) << each.words.toStdString();
        EXPECT_EQ(measure.fine, each.fine) << each.words.toStdString();
        EXPECT_EQ(measure.chords, each.chords) << each.words.toStdString();
        EXPECT_EQ(marksOf(measure), each.marks) << each.words.toStdString();
    }
}

// The two flags differ in order: a clean file tries the words as written and mends them only if
// that fails, while a scan is mended before being read.
TEST(MusicXmlMarks, ChordWordsAreMendedOnlyWhenScannedOrNotAChordAsWritten)
{
    // Kept as written when clean. The scan's mending turns it into Cl3, which is no chord, so
    // nothing is returned.
    EXPECT_EQ(chordOfWords("C13", false), "C13");
    EXPECT_EQ(chordOfWords("C13", true), std::nullopt) << "a scan reads 1 after a letter as l";
    // "D0" is a chord as written (a root and a digit), so a clean file keeps it.
    EXPECT_EQ(chordOfWords("D0 G<7>", false), "D0 G(7)");
    // The 0 after a letter becomes o, giving the sol-fa name Do. The angle brackets become round
    // ones with either flag.
    EXPECT_EQ(chordOfWords("D0 G<7>", true), "Do G(7)");
    EXPECT_EQ(chordOfWords("", false), std::nullopt);
    // It begins like Am, but the whole word must read as a chord.
    EXPECT_EQ(chordOfWords("Amazing", false), std::nullopt);
}

TEST(MusicXmlMarks, RecognisedWordsTakeTheirMarkCode)
{
    // The mark code of "Allegro" comes from the mark table, whatever it is called there.
    const SolfaMarkDef* def = recognizeSolfaMark("Allegro");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(marksOf(measureAt(*measureWith(wordsXml("Allegro")), 0)), QStringList{def->code + "@0"});
}

TEST(MusicXmlMarks, DynamicsAndWedgesAddMarksOnceAcrossParts)
{
    // With one division to a beat, the offsets 2, 3 and 1 are beats. One direction can give two
    // marks, and the wedge's stop gives none.
    const QString dynamics = directionXml("<dynamics><mf/><sfz/></dynamics>", 2)
        + directionXml("<wedge type=\"crescendo\"/>", 3) + directionXml("<wedge type=\"stop\"/>", 3)
        + directionXml("<wedge type=\"diminuendo\"/>", 1);
    const QString measure = dynamics + noteXml("C5", 4);
    // Both parts carry the same directions, as when a dynamic is printed for each staff; without
    // the check for duplicates every mark would appear twice.
    const QString xml = scoreXml(scorePartXml(1, "S") + scorePartXml(2, "A"),
        partXml(1, {attributesXml(1) + measure + QString()}) + partXml(2, {attributesXml(1) + dynamics + noteXml("C4", 4)}));
    const auto doc = importedDoc(xml);
    // The marks follow the order of the file, not of the beats, so decresc@1 comes last. They name
    // no voice because they hold for the whole measure.
    EXPECT_EQ(marksOf(measureAt(*doc, 0)), (QStringList{"mf@2", "sfz@2", "cresc@3", "decresc@1"}));
}

TEST(MusicXmlMarks, FirstTempoWinsFromDirectionOrMeasureSound)
{
    const QString direction = QStringLiteral("<direction><direction-type><words>Allegro</words></direction-type>"
                                             "<sound tempo=\"100\"/></direction>");
    // Both places count alike and only their order decides, so swapping them below swaps the
    // result.
    EXPECT_EQ(measureWith(direction + "<sound tempo=\"60\"/>")->tempo, 100);
    EXPECT_EQ(measureWith("<sound tempo=\"60\"/>" + direction)->tempo, 60);
}

TEST(MusicXmlMarks, SoundCarriesDaCapoAndFine)
{
    // A sound element fills the same fields as the written words D.C. and Fine, so playback data
    // without printed words is enough.
    EXPECT_EQ(measureAt(*measureWith("<sound dacapo=\"yes\"/>"), 0).jump, "DC");
    EXPECT_TRUE(measureAt(*measureWith("<sound fine=\"\"/>"), 0).fine);
}

TEST(MusicXmlMarks, RepeatsAndEndingsFixture)
{
    const auto doc = importedDoc(MusicXmlImporter::decode(dataFile("45-repeats-endings.musicxml")));
    ASSERT_EQ(doc->measureCount(), 10);
    QStringList seen;
    for (int m = 0; m < 10; ++m) {
        const SolfaMeasure& measure = measureAt(*doc, m);
        // Joins sign, jump, ending number and bar line in that order, with nothing for a missing
        // one. "DS3end" is thus a jump DS, a third ending and a final bar line in one measure.
        seen.push_back(QStringLiteral("%1%2%3%4")
                           .arg(measure.segno.value_or(""), measure.jump.value_or(""))
                           .arg(measure.volta ? QString::number(*measure.volta) : QString(), measure.barline.value_or("")));
    }
    // The first ending covers two measures, and each of them carries its number.
    EXPECT_EQ(seen, (QStringList{"", "", "", "S", "", "1", "1", "", "DS3end", ""}));
}

TEST(MusicXmlMarks, BarlinesFixture)
{
    const auto doc = importedDoc(MusicXmlImporter::decode(dataFile("46-barlines.musicxml")));
    // Optionals keep a bar line that was not set apart from one set to some text.
    std::vector<std::optional<QString>> barlines;
    for (int m = 0; m < 4; ++m)
        barlines.push_back(measureAt(*doc, m).barline);
    EXPECT_EQ(barlines, (std::vector<std::optional<QString>>{std::nullopt, "double", "end", "end"}));
}

TEST(MusicXmlMarks, NotationsFixtureGivesFermatasAndArticulationsPerVoice)
{
    const auto doc = importedDoc(MusicXmlImporter::decode(dataFile("32a-notations.musicxml")));
    const SolfaMeasure& measure = measureAt(*doc, 0);
    // Fermatas are plain beats of the measure, without a voice, unlike the articulations below.
    EXPECT_EQ(measure.fermatas, (QList<int>{0, 2}));
    EXPECT_EQ(marksOf(measure),
        (QStringList{"staccato@1v0", "marcato@1v0", "trille@2v0", "portato@2v0", "tenuto@0v1", "marcato@0v1"}));
    // The same file read as a scan loses only the staccato; every other mark stays, in the same
    // order.
    const auto scanned = importedDoc(MusicXmlImporter::decode(dataFile("32a-notations.musicxml")), true);
    EXPECT_EQ(marksOf(measureAt(*scanned, 0)),
        (QStringList{"marcato@1v0", "trille@2v0", "portato@2v0", "tenuto@0v1", "marcato@0v1"}));
}

TEST(MusicXmlMarks, FermatasOfTwoVoicesOnOneBeatCountOnce)
{
    const QString fermata = QStringLiteral("<notations><fermata/></notations>");
    const QString xml = scoreXml(scorePartXml(1, "S") + scorePartXml(2, "A"),
        partXml(1, {attributesXml(1) + noteXml("C5", 1) + noteXml("C5", 3, fermata)})
            + partXml(2, {attributesXml(1) + noteXml("C4", 1) + noteXml("C4", 3, fermata)}));
    // Each part has a quarter and then a dotted half under the fermata, so both fall on beat 1,
    // which must be listed once.
    EXPECT_EQ(measureAt(*importedDoc(xml), 0).fermatas, QList<int>{1});
}

TEST(MusicXmlMarks, SlursFixtureSpansMeasuresAndIgnoresEmptyOnes)
{
    const auto doc = importedDoc(MusicXmlImporter::decode(dataFile("33g-slurs.musicxml")));
    // Each entry is voice, first beat and last beat. A slur over several measures is cut into one
    // piece for each: {0, 0, 3} covers a whole 4/4 measure, and {0, 0, 1} ends on the second beat.
    const std::vector<QList<SolfaSlur>> expected{
        {{0, 0, 2}}, {{0, 0, 3}}, {{0, 0, 3}}, {{0, 0, 3}}, {{0, 0, 1}}};
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ(measureAt(*doc, m).slurs, expected[size_t(m)]) << m;
}

TEST(MusicXmlMarks, SlurFromBeatTwoOfMeasureTwoToBeatOneOfMeasureFour)
{
    const QString start = QStringLiteral("<notations><slur type=\"start\"/></notations>");
    const QString stop = QStringLiteral("<notations><slur type=\"stop\"/></notations>");
    // Two eighths of one beat: the slur starts and stops on beat 0.
    const QString sameBeat = noteXml("C5", 1, start) + noteXml("E5", 1, stop) + noteXml("C5", 6);
    // Two divisions make a beat. The slur starts after a half note, on beat 2 of the third
    // measure, and stops after a quarter, on beat 1 of the last.
    const QStringList measures{sameBeat, noteXml("C5", 8), noteXml("C5", 4) + noteXml("C5", 4, start), noteXml("C5", 8),
        noteXml("C5", 2) + noteXml("C5", 6, stop)};
    const auto doc = importedDoc(onePartXml(measures, 2));
    // The slur within one beat leaves nothing, in its own measure or the next. The long one runs
    // from beat 2 to the end, through the whole fourth measure, then to beat 1.
    const std::vector<QList<SolfaSlur>> expected{{}, {}, {{0, 2, 3}}, {{0, 0, 3}}, {{0, 0, 1}}};
    for (int m = 0; m < 5; ++m) {
        // Only the slurs of voice 0 are compared.
        QList<SolfaSlur> upper;
        for (const SolfaSlur& slur : measureAt(*doc, m).slurs)
            if (slur.voice == 0)
                upper.push_back(slur);
        EXPECT_EQ(upper, expected[size_t(m)]) << m;
    }
}
