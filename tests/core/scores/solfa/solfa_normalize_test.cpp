// Normalising, fitting and reflowing a score, the row model and the measure labels.
#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"

#include "tests/core/scores/solfa/solfa_shape.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Checks the operations that bring a score into a consistent shape or rearrange it. Tests start
// from deliberately uneven data, such as wrong voice counts, beats out of range or lyrics without
// a voice, call normalized, fit, fitLyrics or reflow, and compare what is left. Several results
// also go through solfaShapeFault, which returns an empty string for a well-formed document.
// Measures carry their running index in a cell and in a syllable, so a regrouping that separates
// notes from lyrics shows at once. Rows, labels and the starting score of the list are covered as
// well.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// A system of measures of `beats` beats, each holding its own index in its first cell, with one verse for voice 0
// whose syllables name the measure.
SolfaSystem numberedSystem(int measures, int firstIndex, int voices = 2)
{
    SolfaSystem system;
    SolfaVerses verses(1);
    for (int m = 0; m < measures; ++m) {
        SolfaMeasure measure = SolfaMeasure::empty(voices, 4);
        measure.beats[0][0] = QString::number(firstIndex + m);
        system.measures.push_back(std::move(measure));
        // Only the first beat has a syllable; the three blanks complete one entry for each of the
        // four beats.
        verses[0].append(QStringList{QStringLiteral("m%1").arg(firstIndex + m), {}, {}, {}});
    }
    system.lyrics[0] = verses;
    return system;
}

} // namespace

TEST(SolfaNormalize, VoicesOctavesAndMissingSystems)
{
    SolfaDoc threeNames(QStringLiteral("6/8"), texts({"S", "T", "Bar"}));
    // The constructor already derives octaves from the names, before any normalising.
    EXPECT_EQ(threeNames.voiceOctaves, (QList<int>{0, -1, -1}));
    // Five octaves for three voices: the surplus is cut and the first three values stay.
    threeNames.voiceOctaves = {0, 1, 2, 3, 3};
    threeNames.normalized();
    EXPECT_EQ(threeNames.voiceOctaves, (QList<int>{0, 1, 2}));
    // A score without systems receives one with a single blank measure, here 3 voices by the 6
    // beats of 6/8.
    ASSERT_EQ(threeNames.systems.size(), 1u);
    ASSERT_EQ(threeNames.systems[0].measures.size(), 1u);
    EXPECT_EQ(threeNames.systems[0].measures[0].beats, QList<QStringList>(3, QStringList(6, QString())));

    SolfaDoc noNames(QStringLiteral("4/4"), {});
    // A score cannot be left without voices, so an empty name list becomes one voice S at octave
    // 0.
    noNames.normalized();
    EXPECT_EQ(noNames.voiceNames, texts({"S"}));
    EXPECT_EQ(noNames.voiceOctaves, QList<int>{0});
    EXPECT_EQ(test::solfaShapeFault(noNames), "");

    SolfaDoc huge(QStringLiteral("99999999/4"), texts({"S"}));
    huge.normalized();
    // The beat count is capped at 12, which keeps an absurd time signature from allocating
    // millions of cells.
    EXPECT_EQ(huge.systems[0].measures[0].beats[0].size(), 12);
}

TEST(SolfaNormalize, FittingMeasures)
{
    SolfaMeasure measure = SolfaMeasure::empty(2, 4);
    // Fitted to 4 voices and 3 beats, only the last mark survives: the others sit on beat 3 or -2,
    // or name voice 5 or -1.
    measure.marks = {{3, QStringLiteral("f"), {}, {}}, {1, QStringLiteral("p"), 5, {}}, {-2, QStringLiteral("p"), {}, {}},
        {1, QStringLiteral("p"), -1, {}}, {2, QStringLiteral("mf"), 1, {}}};
    measure.fermatas = {3, 1, -1};
    measure.chords = {{3, QStringLiteral("G")}, {0, QStringLiteral("  ")}, {1, QStringLiteral("D")},
        {-1, QStringLiteral("A")}};
    // Each slur is voice, first beat, last beat. The first is shortened to end on beat 2, the
    // second starts past the end and goes, and the last belongs to voice 4, which does not exist.
    measure.slurs = {{0, 1, 3}, {0, 3, 3}, {1, 0, 1}, {4, 0, 1}};
    // A half bar must lie inside the measure, from 1 to the beat count less one, so 3 is dropped
    // from a measure of 3 beats while 2 is kept further down.
    measure.half = 3;
    measure.restBars = 1000000000;
    // Voices come first, then beats.
    measure.fit(4, 3);
    EXPECT_EQ(measure.beats, QList<QStringList>(4, QStringList(3, QString())));
    EXPECT_EQ(measure.marks, (QList<SolfaMark>{{2, QStringLiteral("mf"), 1, {}}}));
    EXPECT_EQ(measure.fermatas, QList<int>{1});
    // Beats 3 and -1 are out of range and the chord on beat 0 is only spaces, which leaves beat 1.
    EXPECT_EQ(measure.chords, (std::map<int, QString>{{1, QStringLiteral("D")}}));
    EXPECT_EQ(measure.slurs, (QList<SolfaSlur>{{0, 1, 2}, {1, 0, 1}}));
    EXPECT_FALSE(measure.half);
    EXPECT_EQ(measure.restBars, 999);

    measure.half = 2;
    measure.fit(2, 3);
    EXPECT_EQ(measure.half, 2);
    EXPECT_EQ(measure.beats.size(), 2);

    SolfaMeasure own = SolfaMeasure::empty(4, 4);
    // A measure's own count wins over the score's, and either one is held between 1 and 12.
    own.bc = 3;
    EXPECT_EQ(own.beatCount(4), 3);
    own.bc = 0;
    EXPECT_EQ(own.beatCount(4), 1);
    own.bc.reset();
    EXPECT_EQ(own.beatCount(0), 1);
    EXPECT_EQ(own.beatCount(20), 12);
    // Reading outside the grid yields an empty string, so callers need no bounds test of their
    // own.
    EXPECT_EQ(own.cell(5, 0), QString());
    EXPECT_EQ(own.cell(0, -1), QString());
}

TEST(SolfaNormalize, LyricsAndStylesFollowTheMeasures)
{
    SolfaDoc doc(QStringLiteral("4/4"), texts({"S", "A", "T", "B"}));
    SolfaSystem system;
    system.measures.push_back(SolfaMeasure::empty(4, 4));
    SolfaMeasure short3 = SolfaMeasure::empty(2, 4);
    // Built with 2 voices and 4 beats on purpose; normalising has to reach 4 voices and the
    // measure's own 3 beats.
    short3.bc = 3;
    system.measures.push_back(std::move(short3));
    // The first verse covers one measure with two syllables and the second covers none; both must
    // be padded to 4 and 3 syllables. Voices 5 and -1 do not exist and voice 2 has no verses, so
    // their entries go.
    system.lyrics[0] = {{texts({"a", "b"})}, {}};
    system.lyrics[5] = {{texts({"x"})}};
    system.lyrics[2] = {};
    system.lyrics[-1] = {{texts({"x"})}};
    // Three styles for two verses: the third is cut. The styles of voice 1 go too, being all
    // default and without lyrics.
    system.verseStyles[0] = {solfaDefaultVerseStyle, {QStringLiteral("Réf."), false}, {std::nullopt, true}};
    system.verseStyles[1] = {solfaDefaultVerseStyle, solfaDefaultVerseStyle};
    system.verseStyles[-1] = {{std::nullopt, true}};
    doc.systems.push_back(std::move(system));
    doc.normalized();

    const SolfaSystem& fitted = doc.systems[0];
    EXPECT_EQ(fitted.measures[1].beats, QList<QStringList>(4, QStringList(3, QString())));
    ASSERT_EQ(fitted.lyrics.size(), 1u);
    const SolfaVerses expected = {{texts({"a", "b", "", ""}), texts({"", "", ""})},
        {texts({"", "", "", ""}), texts({"", "", ""})}};
    EXPECT_EQ(fitted.lyrics.at(0), expected);
    EXPECT_EQ(fitted.verseStyles,
        (std::map<int, QList<SolfaVerseStyle>>{{0, {solfaDefaultVerseStyle, {QStringLiteral("Réf."), false}}}}));
    EXPECT_EQ(test::solfaShapeFault(doc), "");

    // Lyrics above the notes need lyrics of voice 0.
    SolfaSystem other;
    other.measures.push_back(SolfaMeasure::empty(4, 4));
    other.lyrics[1] = {{texts({"la"})}};
    other.lyricsAbove = true;
    other.fitLyrics(4);
    EXPECT_FALSE(other.lyricsAbove);
}

TEST(SolfaNormalize, RowsAndVerseLabels)
{
    SolfaSystem system;
    system.measures.push_back(SolfaMeasure::empty(2, 1));
    system.lyrics[0] = {{{QString()}}, {{QString()}}};
    system.lyrics[1] = {{{QString()}}};
    system.lyricsAbove = true;
    using R = SolfaRow;
    // A row is a verse and a voice, and no verse means the notes. Only the lyrics of voice 0 move
    // above; those of voice 1 stay under their notes.
    EXPECT_EQ(system.rows(2), (QList<R>{{0, 0}, {1, 0}, {std::nullopt, 0}, {std::nullopt, 1}, {0, 1}}));
    system.lyricsAbove = false;
    EXPECT_EQ(system.rows(2), (QList<R>{{std::nullopt, 0}, {0, 0}, {1, 0}, {std::nullopt, 1}, {0, 1}}));

    // A lone verse gets no number, but a label set in its style is shown even then, as "Solo"
    // below.
    EXPECT_EQ(system.verseLabel(1, 0), QString());
    EXPECT_EQ(system.verseLabel(0, 1), QStringLiteral("2."));
    system.verseStyles[0] = {solfaDefaultVerseStyle, {QStringLiteral("Réf."), false}};
    system.verseStyles[1] = {{QStringLiteral("Solo"), false}};
    EXPECT_EQ(system.verseLabel(0, 1), QStringLiteral("Réf."));
    EXPECT_EQ(system.verseLabel(1, 0), QStringLiteral("Solo"));
    EXPECT_EQ(system.verseStyle(0, 7), solfaDefaultVerseStyle);

    // A verse index past the end changes nothing.
    system.removeVerse(0, 5);
    EXPECT_EQ(system.lyrics.at(0).size(), 2);
    system.removeVerse(0, 0);
    EXPECT_EQ(system.lyrics.at(0).size(), 1);
    // Styles move up together with the verses, so the remaining verse keeps its own label.
    EXPECT_EQ(system.verseStyles.at(0), (QList<SolfaVerseStyle>{{QStringLiteral("Réf."), false}}));
    // Removing the last verse erases the voice from both maps instead of leaving empty lists
    // behind.
    system.removeVerse(1, 0);
    EXPECT_FALSE(system.lyrics.contains(1));
    EXPECT_FALSE(system.verseStyles.contains(1));
}

TEST(SolfaNormalize, MeasureLabels)
{
    SolfaDoc doc(QStringLiteral("4/4"), texts({"S"}));
    doc.systems.push_back(numberedSystem(4, 0, 1));
    doc.systems.push_back(numberedSystem(4, 4, 1));
    doc.systems[1].measures[0].number = QStringLiteral("10");
    doc.systems[1].measures[2].number = QStringLiteral("bis");
    // A number given by hand restarts the count, so 10 is followed by 11. A label that is not a
    // number is shown but uses none up, so 12 comes after "bis".
    EXPECT_EQ(doc.measureLabels(), (QList<QStringList>{texts({"1", "2", "3", "4"}), texts({"10", "11", "bis", "12"})}));

    SolfaDoc three(QStringLiteral("4/4"), texts({"S"}));
    three.systems.push_back(numberedSystem(6, 0, 1));
    three.systems[0].measures[3].number = QStringLiteral("10");
    EXPECT_EQ(three.measureLabels(), QList<QStringList>{texts({"1", "2", "3", "10", "11", "12"})});
}

TEST(SolfaNormalize, ReflowRegroupsMeasuresWithTheirLyrics)
{
    SolfaDoc doc(QStringLiteral("4/4"), texts({"S", "A"}));
    doc.systems.push_back(numberedSystem(4, 0));
    doc.systems.push_back(numberedSystem(4, 4));
    doc.systems.push_back(numberedSystem(2, 8));
    // A second verse only in the first system, styled there; the last system has its own voice count.
    doc.systems[0].lyrics[0].append(QList<QStringList>(4, texts({"v2", "", "", ""})));
    doc.systems[0].verseStyles[0] = {solfaDefaultVerseStyle, {QStringLiteral("Réf."), false}};
    doc.systems[2].voices = 3;
    // Fitting the measures to 3 voices keeps them in step with the count just set on their system.
    for (SolfaMeasure& m : doc.systems[2].measures)
        m.fit(3, 4);
    doc.systems[0].endMarker = QStringLiteral("fin");
    std::vector<QString> oldSystemIds;
    for (const SolfaSystem& s : doc.systems)
        oldSystemIds.push_back(s.id);
    // The ids are copied before the reflow, which replaces the systems holding these measures.
    std::vector<QString> measureIds;
    for (const SolfaMeasureAt& at : doc.allMeasures())
        measureIds.push_back(at.value->id);

    doc.reflow(3);
    ASSERT_EQ(doc.systems.size(), 4u);
    EXPECT_EQ(doc.mesPerSys, 3);
    // Ten measures in groups of three leave one over. The new systems hold measures 0-2, 3-5, 6-8
    // and 9.
    const std::size_t sizes[] = {3, 3, 3, 1};
    int index = 0;
    for (std::size_t s = 0; s < 4; ++s) {
        const SolfaSystem& system = doc.systems[s];
        EXPECT_EQ(system.measures.size(), sizes[s]);
        // The end marker belonged to a system that no longer exists, and so did its id; measures
        // keep theirs.
        EXPECT_TRUE(system.endMarker.isEmpty());
        EXPECT_EQ(std::find(oldSystemIds.begin(), oldSystemIds.end(), system.id), oldSystemIds.end());
        for (std::size_t m = 0; m < system.measures.size(); ++m, ++index) {
            EXPECT_EQ(system.measures[m].id, measureIds[std::size_t(index)]);
            EXPECT_EQ(system.measures[m].beats[0][0], QString::number(index));
            EXPECT_EQ(system.lyrics.at(0)[0][qsizetype(m)][0], QStringLiteral("m%1").arg(index));
        }
    }
    // The system mixing measures of the first two old systems keeps the second verse, empty under the second's.
    const SolfaVerses& mixed = doc.systems[1].lyrics.at(0);
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_EQ(mixed[1], (QList<QStringList>{texts({"v2", "", "", ""}), texts({"", "", "", ""}), texts({"", "", "", ""})}));
    EXPECT_EQ(doc.systems[1].verseStyles.at(0), (QList<SolfaVerseStyle>{solfaDefaultVerseStyle, {QStringLiteral("Réf."), false}}));
    // Styles are trimmed where the second verse is gone.
    EXPECT_FALSE(doc.systems[2].verseStyles.contains(0));
    EXPECT_FALSE(doc.systems[0].voices);
    // Measure 8 comes from the system with 3 voices, so the group of 6, 7 and 8 takes that count.
    EXPECT_EQ(doc.systems[2].voices, 3);
    EXPECT_EQ(doc.systems[3].voices, 3);
    EXPECT_EQ(test::solfaShapeFault(doc), "");

    // The number per system is held between 1 and 12: 0 gives ten systems of one measure, 20 puts
    // all ten measures in one.
    doc.reflow(0);
    EXPECT_EQ(doc.mesPerSys, 1);
    EXPECT_EQ(doc.systems.size(), 10u);
    doc.reflow(20);
    EXPECT_EQ(doc.mesPerSys, 12);
    EXPECT_EQ(doc.systems.size(), 1u);

    SolfaDoc empty(QStringLiteral("3/4"), texts({"S", "A"}));
    // With no measure to regroup, the result is still one system with a blank measure of 2 voices
    // by 3 beats.
    empty.systems.push_back(SolfaSystem());
    empty.reflow(4);
    ASSERT_EQ(empty.systems.size(), 1u);
    EXPECT_EQ(empty.systems[0].measures.at(0).beats, QList<QStringList>(2, QStringList(3, QString())));
}

TEST(SolfaNormalize, EmptyScoreOfTheScoreList)
{
    const auto doc = SolfaDoc::empty(QStringLiteral("Nouveau"), QStringLiteral("3/4"), 2);
    EXPECT_EQ(doc->voiceNames, texts({"S", "A"}));
    ASSERT_EQ(doc->systems.size(), 1u);
    EXPECT_EQ(doc->systems[0].measures.size(), 4u);
    EXPECT_EQ(doc->systems[0].measures[0].beats, QList<QStringList>(2, QStringList(3, QString())));
    // The time signature C counts as four beats.
    EXPECT_EQ(SolfaDoc::empty(QStringLiteral("x"), QStringLiteral("C"))->systems[0].measures[0].beats[0].size(), 4);
    EXPECT_EQ(doc->measureCount(), 4);
    EXPECT_FALSE(doc->hasSongLink());
    doc->songbook = QStringLiteral("CV");
    // The link needs more than blanks, and the spaces around the identifier do not prevent it.
    doc->songGuid = QStringLiteral(" g ");
    EXPECT_TRUE(doc->hasSongLink());
    doc->key = QStringLiteral("Bb");
    doc->transpose = 2;
    // Two semitones above B flat is C.
    EXPECT_EQ(doc->soundingKey(), QStringLiteral("C"));
    EXPECT_EQ(doc->voiceName(1), QStringLiteral("A"));
    // Past the named voices a name is made from the position counted from 1, so index 13 gives
    // V14.
    EXPECT_EQ(doc->voiceName(13), QStringLiteral("V14"));
    EXPECT_EQ(defaultSolfaVoiceName(11), QStringLiteral("B2"));
}
