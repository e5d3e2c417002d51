// Parts, measures and notes of a MusicXML score read into the sol-fa document: the voices chosen, the cells, the
// key and time, the lyrics, the notes for the user and the refusals.
#include "musicxml_fixture.h"

#include "core/services/importers/import_format_error.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::testing;

namespace {

// Parses with the same second argument each time. A refusal is not caught here, so an unexpected
// one fails the calling test.
SolfaImportResult parsed(const QString& xml, bool scanned = false)
{
    return MusicXmlImporter::parse(xml, QStringLiteral("i"), scanned);
}

// Gives the refusal message, or an empty string when the score is read. The text goes straight to
// parse, without the decoding step.
QString failureOf(const QString& xml)
{
    try {
        parsed(xml);
    } catch (const ImportFormatError& error) {
        return error.message();
    }
    return {};
}

// Four sung parts S A T B of one measure of one note each, with or without lyrics, and more parts after them.
QString choirXml(const QStringList& names, const QList<bool>& lyrics, const QStringList& pitches)
{
    QString partList;
    QString parts;
    for (int i = 0; i < names.size(); ++i) {
        partList += scorePartXml(i + 1, names[i]);
        // value(i) gives false past the end of the list, so {} means that no part has words and
        // {true} that only the first does. Names and pitches have no such default: pitches must be
        // at least as long as names.
        const QString lyric = lyrics.value(i) ? QStringLiteral("<lyric><text>la</text></lyric>") : QString();
        parts += partXml(i + 1, {attributesXml(1) + noteXml(pitches[i], 4, lyric)});
    }
    return scoreXml(partList, parts);
}

} // namespace

TEST(MusicXmlImport, PitchesFixtureReadsTitleAuthorAndSyllables)
{
    const SolfaImportResult result = parsed(MusicXmlImporter::decode(dataFile("01a-pitches.musicxml")));
    const SolfaDoc& doc = *result.doc;
    EXPECT_EQ(doc.title, "Pitches and accidentals");
    EXPECT_EQ(doc.author, "A. Writer");
    EXPECT_EQ(doc.time, "4/4");
    EXPECT_EQ(doc.key, "C");
    EXPECT_EQ(doc.voiceNames, QStringList{"S"});
    // A bar separates measures and a colon separates beats. fi is a raised fa, ta and maa are a
    // lowered ti and mi; an apostrophe marks the octave above, a comma the one below, and a dash
    // holds the note.
    EXPECT_EQ(voiceCells(doc, 0), "d :r :fi :ta | d' :s, :maa :-");
    EXPECT_TRUE(result.keyFound);
    EXPECT_TRUE(result.timeFound);
    // C major without a signature calls for no remark on the key, so nothing is reported.
    EXPECT_TRUE(result.notes.isEmpty());
}

TEST(MusicXmlImport, RhythmFixtureReadsDivisionsPickupTiesAndGraceNotes)
{
    // The shared pointer is kept in a local because parsed() returns a temporary: a reference to
    // its document alone would dangle once the statement ends. Other tests here hold their
    // documents for the same reason.
    const std::shared_ptr<SolfaDoc> docHeld = parsed(MusicXmlImporter::decode(dataFile("03a-rhythm-divisions.musicxml"))).doc;
    const SolfaDoc& doc = *docHeld;
    // The time of the second measure is not the score's time; the pickup and the long measure carry their counts.
    EXPECT_EQ(doc.time, "4/4");
    // A dot splits a beat, as in d'.r'. The dash opening the third measure continues the note tied
    // over the bar, and the blank cells are rests.
    EXPECT_EQ(voiceCells(doc, 0), "s | d'.r' :m'f's' :l' :- :- | - : : :d'");
    const auto measures = doc.allMeasures();
    ASSERT_EQ(measures.size(), 3u);
    // bc is set only where a measure's count differs from that of the score's time: 1 for the
    // pickup, 5 for the long measure, and nothing for the last one, which has the usual four.
    EXPECT_EQ(measures[0].value->bc, 1);
    EXPECT_EQ(measures[1].value->bc, 5);
    EXPECT_EQ(measures[2].value->bc, std::nullopt);
}

TEST(MusicXmlImport, AMeasureWithNoTimedContentHasOneBeat)
{
    // Words take no time, so this measure has nothing from which to get a length.
    const QString wordsOnly = QStringLiteral("<direction><direction-type><words>tacet</words></direction-type></direction>");
    const std::shared_ptr<SolfaDoc> doc = importedDoc(onePartXml({noteXml("C5", 4), wordsOnly, noteXml("C5", 4)}));
    // The measure is kept rather than skipped, which leaves the measures after it at their own
    // numbers.
    ASSERT_EQ(doc->measureCount(), 3);
    // One beat with one empty cell. Its count of 1 differs from the 4 of the time, so it is
    // recorded in bc.
    EXPECT_EQ(measureAt(*doc, 1).beats, (QList<QStringList>{{""}}));
    EXPECT_EQ(measureAt(*doc, 1).bc, 1);
}

TEST(MusicXmlImport, LyricsFixtureJoinsSyllablesElisionsAndVerses)
{
    const SolfaImportResult result = parsed(MusicXmlImporter::decode(dataFile("61-lyrics-elisions-verses.musicxml")));
    const SolfaDoc& doc = *result.doc;
    EXPECT_EQ(doc.key, "Eb");
    EXPECT_EQ(doc.time, "3/4");
    EXPECT_EQ(voiceCells(doc, 0), "d :r.m :f");
    const SolfaVerses& verses = doc.systems.at(0).lyrics.at(0);
    // Guards the access to the second verse below.
    ASSERT_EQ(verses.size(), 2);
    // The second beat holds two notes, r.m, so their syllables share one cell with a space between
    // them. A trailing hyphen says that the word goes on.
    EXPECT_EQ(verses[0][0], (QStringList{"Glo-", "ri- a", ""}));
    // Two syllables sung on one note are joined by the elision sign and stay in one cell; beats
    // without a syllable keep an empty cell, so that cells and beats stay aligned.
    EXPECT_EQ(verses[1][0], (QStringList{"Sei‿gneur", "", ""}));
    EXPECT_EQ(result.notes, QStringList{"Armure : 3 ♭ → Do = Eb."});
}

TEST(MusicXmlImport, MultiPartFixtureSplitsChordsAndVoicesAndDropsTheOrgan)
{
    const SolfaImportResult result = parsed(MusicXmlImporter::decode(dataFile("41-multi-part.musicxml")));
    const SolfaDoc& doc = *result.doc;
    EXPECT_EQ(doc.key, "G");
    EXPECT_EQ(doc.voiceNames, (QStringList{"S", "A", "T", "B"}));
    // Tenor and bass are written an octave lower, which is why the cells below need no octave
    // marks.
    EXPECT_EQ(doc.voiceOctaves, (QList<int>{0, 0, -1, -1}));
    const QStringList cells{voiceCells(doc, 0), voiceCells(doc, 1), voiceCells(doc, 2), voiceCells(doc, 3)};
    EXPECT_EQ(cells, (QStringList{"m :f", "d :r", "s :l", "d :-"}));
    // The women's lyrics go to the lower voice of their chords, the alto.
    ASSERT_EQ(doc.systems.at(0).lyrics.size(), 1u);
    // at(1) is the alto; it throws when that voice has no lyrics, where [1] on a map would add an
    // empty entry.
    EXPECT_EQ(doc.systems.at(0).lyrics.at(1)[0][0], (QStringList{"A-", "men"}));
    // The whole list is compared, so the order counts as well: the accompaniment first, then the
    // key.
    EXPECT_EQ(result.notes,
        (QStringList{"Accompagnement instrumental laissé de côté : seules les parties chantées sont transcrites.",
            "Armure : 1 ♯ → Do = G."}));
}

TEST(MusicXmlImport, KeyNoteTellsSignatureAndMinor)
{
    // The mode is spliced in after the fifths because onePartXml is given only their number. An
    // empty mode leaves the score without that element.
    const auto notesOf = [](int fifths, const QString& mode) {
        QString xml = onePartXml({noteXml("C4", 4)}, 1, fifths);
        if (!mode.isEmpty())
            xml.replace(QStringLiteral("</fifths>"), QStringLiteral("</fifths><mode>%1</mode>").arg(mode));
        return parsed(xml).notes;
    };
    EXPECT_EQ(notesOf(-2, "major"), QStringList{"Armure : 2 ♭ → Do = Bb."});
    // A minor has no signature either, yet it is reported, since the reader must know that the
    // music is written from la; C major is not.
    EXPECT_EQ(notesOf(0, "minor"), QStringList{"Armure : sans altération → Do = C (mineur écrit en mode de la)."});
    // Spaces around the mode are ignored. Do stays on the relative major: three sharps give A,
    // with the minor tonic sung as la.
    EXPECT_EQ(notesOf(3, " minor "), QStringList{"Armure : 3 ♯ → Do = A (mineur écrit en mode de la)."});
    EXPECT_TRUE(notesOf(0, "major").isEmpty());
}

TEST(MusicXmlImport, OnlyTheFirstKeyAndTheFirstMeasuresTimeCount)
{
    // The second measure changes both key and time, to two sharps and 3/4. The document must keep
    // the one flat (F) and the 4/4 of the first.
    const QString second = QStringLiteral("<attributes><key><fifths>2</fifths></key><time><beats>3</beats>"
                                          "<beat-type>4</beat-type></time></attributes>")
        + noteXml("C4", 4);
    const std::shared_ptr<SolfaDoc> docHeld = parsed(onePartXml({noteXml("C4", 4), second}, 1, -1)).doc;
    const SolfaDoc& doc = *docHeld;
    EXPECT_EQ(doc.key, "F");
    EXPECT_EQ(doc.time, "4/4");
}

TEST(MusicXmlImport, TitleFallsBackToMovementThenLargestCreditThenDefault)
{
    const QString body = partXml(1, {attributesXml(1) + noteXml("C4", 4)});
    const QString list = scorePartXml(1, "S");
    // The head is the only thing that varies, so each title comes from it alone.
    const auto titleOf = [&](const QString& head) { return parsed(scoreXml(list, body, head)).doc->title; };
    EXPECT_EQ(titleOf(""), "Partition transcrite");
    // A work title of one space counts as missing, and the title that replaces it is trimmed.
    EXPECT_EQ(titleOf("<work><work-title> </work-title></work><movement-title> Psaume </movement-title>"), "Psaume");
    // Two credits share the largest size, 24, and the earlier one wins. A credit without a size
    // doesn't take part, even when it is the only one, as the next check shows.
    EXPECT_EQ(titleOf("<credit><credit-words font-size=\"12\">Petit</credit-words></credit>"
                      "<credit><credit-words font-size=\"24\">Grand</credit-words></credit>"
                      "<credit><credit-words font-size=\"24\">Autre</credit-words></credit>"
                      "<credit><credit-words>Sans taille</credit-words></credit>"),
        "Grand");
    EXPECT_EQ(titleOf("<credit><credit-words>Sans taille</credit-words></credit>"), "Partition transcrite");
}

TEST(MusicXmlImport, TempoIsScaledByBeatTypeAndClamped)
{
    const auto tempoOf = [](const QString& time, const QString& tempo) {
        return parsed(onePartXml({QStringLiteral("<sound tempo=\"%1\"/>").arg(tempo) + noteXml("C4", 8)}, 2, 0, time))
            .doc->tempo;
    };
    // MusicXML gives the tempo in quarter notes a minute, while the document counts beats of the
    // time: 120 x 8 / 4 = 240 eighths here, and 120 x 2 / 4 = 60 halves in 2/2.
    EXPECT_EQ(tempoOf("6/8", "120"), 240);
    EXPECT_EQ(tempoOf("2/2", "120"), 60);
    // 300 is cut to the upper limit of 240.
    EXPECT_EQ(tempoOf("4/4", "300"), 240);
    // A tempo that is no number leaves the default of 90.
    EXPECT_EQ(tempoOf("4/4", "abc"), 90);
}

TEST(MusicXmlImport, ChordNotesStayAndBackupStartsASecondVoice)
{
    // Two voices of one staff: the chord note does not move the cursor; the backup of the whole measure
    // lets voice 2 start at 0.
    const QString measure = noteXml("E5", 2, "<voice>1</voice>") + noteXml("G5", 2, "<chord/><voice>1</voice>")
        + noteXml("F5", 2, "<voice>1</voice>") + QStringLiteral("<backup><duration>4</duration></backup>")
        + noteXml("C4", 4, "<voice>2</voice>");
    // Two divisions make a quarter, so the backup of 4 is exactly one 2/4 measure.
    const std::shared_ptr<SolfaDoc> docHeld = parsed(onePartXml({measure}, 2, 0, "2/4")).doc;
    const SolfaDoc& doc = *docHeld;
    // Three candidates: the chord's upper and lower, and voice 2; the upper (highest mean) first.
    ASSERT_EQ(doc.voiceNames, (QStringList{"S", "A", "B"}));
    // The second beat has a single note, F5, and both halves of the split chord sing it; neither
    // is left with a gap there.
    EXPECT_EQ(voiceCells(doc, 0), "s' :f'");
    EXPECT_EQ(voiceCells(doc, 1), "m' :f'");
    // Three voices give the last one the octave -1, so C4 is written with a mark, as d'.
    EXPECT_EQ(voiceCells(doc, 2), "d' :-");
    EXPECT_EQ(doc.voiceOctaves, (QList<int>{0, 0, -1}));
}

TEST(MusicXmlImport, TwoPitchChordsOfOnePartSplitAndTheLowerTakesTheLyrics)
{
    const QString measure = noteXml("E5", 4, "<lyric><text>Amen</text></lyric>") + noteXml("C5", 4, "<chord/>");
    const std::shared_ptr<SolfaDoc> docHeld = parsed(onePartXml({measure})).doc;
    const SolfaDoc& doc = *docHeld;
    ASSERT_EQ(doc.voiceNames, (QStringList{"S", "A"}));
    // The words sit on the upper note in the file, yet the only entry is keyed 1: they are moved
    // to the lower voice, not copied to both.
    const auto& lyrics = doc.systems.at(0).lyrics;
    ASSERT_EQ(lyrics.size(), 1u);
    EXPECT_EQ(lyrics.begin()->first, 1);
}

TEST(MusicXmlImport, VoiceOctavesFollowMeansForTwoVoicesAndNamesForThree)
{
    // With two voices the mean pitch decides: C4 stays at octave 0 and G3, lying lower, goes to
    // -1, although the second voice is called A.
    const std::shared_ptr<SolfaDoc> twoHeld = parsed(choirXml({"S", "A"}, {}, {"C4", "G3"})).doc;
    const SolfaDoc& two = *twoHeld;
    EXPECT_EQ(two.voiceOctaves, (QList<int>{0, -1}));
    // The pitches rise from the first part to the last, the reverse of a usual choir, and the
    // octaves still come out as 0, 0, -1.
    const std::shared_ptr<SolfaDoc> threeHeld = parsed(choirXml({"S", "A", "B"}, {}, {"C2", "C3", "C4"})).doc;
    const SolfaDoc& three = *threeHeld;
    EXPECT_EQ(three.voiceNames, (QStringList{"S", "A", "B"}));
    EXPECT_EQ(three.voiceOctaves, (QList<int>{0, 0, -1}));
}

TEST(MusicXmlImport, InstrumentalAndUnsungPartsAreDroppedOnlyWhenAVoiceRemains)
{
    const QString instrumental = "Accompagnement instrumental laissé de côté : seules les parties chantées sont transcrites.";
    // voices is the number of voices expected in the document; noted tells whether the user must
    // be told that something was left out.
    struct Case {
        const char* name;
        QStringList parts;
        QList<bool> lyrics;
        int voices;
        bool noted;
    };
    // The piano goes by its name, as neither part of that row has words, but stays when nothing
    // else would remain. Words in the soprano alone do not drop the other choir parts; a fifth
    // part without words does go when four parts sing.
    const std::vector<Case> cases{
        {"piano beside a voice", {"Soprano", "Piano"}, {}, 1, true},
        {"piano alone", {"Piano"}, {}, 1, false},
        {"only the soprano sings words", {"Soprano", "Alto", "Ténor", "Basse"}, {true}, 4, false},
        {"four sung and a fifth without words", {"S", "A", "T", "B", "Cello"}, {true, true, true, true}, 4, true},
    };
    for (const Case& each : cases) {
        // Five pitches, enough for the longest row; shorter rows use the first ones.
        const QStringList pitches{"C5", "E4", "G3", "C3", "D4"};
        const SolfaImportResult result = parsed(choirXml(each.parts, each.lyrics, pitches));
        EXPECT_EQ(result.doc->voiceCount(), each.voices) << each.name;
        EXPECT_EQ(result.notes.contains(instrumental), each.noted) << each.name;
    }
}

TEST(MusicXmlImport, SixCandidatesKeepTheFourMostSoundingByMean)
{
    // Part i has 4 - (i % 3) sounding quarter notes; parts 2 and 5 have only one, so they go.
    QString partList;
    QString parts;
    const QStringList pitches{"C6", "A5", "F5", "D5", "B4", "G4"};
    for (int i = 0; i < 6; ++i) {
        partList += scorePartXml(i + 1, QStringLiteral("Voix %1").arg(i + 1));
        QString measure = attributesXml(1);
        // The third and sixth parts sound for one quarter and rest for three; the others sound
        // throughout.
        const int sounding = i == 2 || i == 5 ? 1 : 4;
        for (int k = 0; k < 4; ++k)
            measure += noteXml(k < sounding ? pitches[i] : QString(), 1);
        parts += partXml(i + 1, {measure});
    }
    const SolfaImportResult result = parsed(scoreXml(partList, parts));
    // The user is told how many voices were found, not which ones were left out.
    EXPECT_TRUE(result.notes.contains("6 voix trouvées : les 4 plus nettes sont gardées."));
    EXPECT_EQ(result.doc->voiceNames, (QStringList{"S", "A", "T", "B"}));
    EXPECT_EQ(voiceCells(*result.doc, 0), "d'' :d'' :d'' :d''");
    // Parts C6, A5, D5 and B4 remain, in order of mean pitch. The last is B4, written t' at the
    // bass octave; had the sparse sixth part been kept, its G4 would stand here as s'.
    EXPECT_EQ(voiceCells(*result.doc, 3), "t' :t' :t' :t'");
}

// Both parts carry the same word, which is stored once, under voice 0, instead of being repeated
// below the second voice.
TEST(MusicXmlImport, IdenticalLyricsGoToTheFirstVoiceOnly)
{
    const std::shared_ptr<SolfaDoc> docHeld = parsed(choirXml({"S", "A"}, {true, true}, {"C5", "C4"})).doc;
    const SolfaDoc& doc = *docHeld;
    ASSERT_EQ(doc.systems.at(0).lyrics.size(), 1u);
    EXPECT_EQ(doc.systems.at(0).lyrics.begin()->first, 0);
}

TEST(MusicXmlImport, AVerseBlankInOneSystemIsRemovedThereOnly)
{
    QStringList measures;
    // Eight measures make two systems of four. The second verse has words in the first four
    // measures only, so it keeps its row in the first system and loses it in the second.
    for (int m = 0; m < 8; ++m) {
        QString lyrics = QStringLiteral("<lyric number=\"1\"><text>un</text></lyric>");
        if (m < 4)
            lyrics += QStringLiteral("<lyric number=\"2\"><text>deux</text></lyric>");
        measures.push_back(noteXml("C5", 4, lyrics));
    }
    const std::shared_ptr<SolfaDoc> docHeld = parsed(onePartXml(measures)).doc;
    const SolfaDoc& doc = *docHeld;
    // Guards the access to the second system.
    ASSERT_EQ(doc.systems.size(), 2u);
    EXPECT_EQ(doc.systems[0].lyrics.at(0).size(), 2);
    EXPECT_EQ(doc.systems[1].lyrics.at(0).size(), 1);
}

TEST(MusicXmlImport, ScannedLyricsAreMended)
{
    const auto lyricOf = [](const QString& text, bool scanned) {
        const QString lyric = QStringLiteral("<lyric><text>%1</text></lyric>").arg(text);
        return parsed(onePartXml({noteXml("C5", 4, lyric)}), scanned).doc->systems.at(0).lyrics.at(0)[0][0][0];
    };
    // A scan can take a small l for a capital I. The word is mended even after a bracket, but "Il"
    // is a French word of its own and must stay.
    EXPECT_EQ(lyricOf("Ia", true), "la");
    EXPECT_EQ(lyricOf("(Ie", true), "(le");
    EXPECT_EQ(lyricOf("Il", true), "Il");
    EXPECT_EQ(lyricOf("oil", true), "où");
    // The same text from a file that was not scanned is left as written.
    EXPECT_EQ(lyricOf("Ia", false), "Ia");
}

TEST(MusicXmlImport, RefusalsCarryTheirFrenchMessages)
{
    // The pitch has a step but no octave.
    const QString pitchless = QStringLiteral("<note><pitch><step>C</step></pitch><duration>1</duration></note>");
    // Steps run from A to G, so H names no pitch.
    const QString badStep = QStringLiteral("<note><pitch><step>H</step><octave>4</octave></pitch><duration>1</duration></note>");
    const QString badOctave = QStringLiteral("<note><pitch><step>C</step><octave>x</octave></pitch><duration>1</duration></note>");
    // Durations are counted in divisions of a quarter, so 0 gives them no meaning and the score is
    // refused.
    const QString noDivisions = QStringLiteral("<attributes><divisions>0</divisions></attributes>") + noteXml("C4", 1);
    EXPECT_EQ(failureOf("<score-timewise/>"), "Seul le MusicXML « partwise » est pris en charge (export standard).");
    EXPECT_EQ(failureOf(onePartXml({""})), "Aucune note dans ce MusicXML.");
    // A grace note has a pitch but no duration, so it does not count as a note of the score.
    EXPECT_EQ(failureOf(onePartXml({"<note><grace/><pitch><step>C</step><octave>4</octave></pitch></note>"})),
        "Aucune note dans ce MusicXML.");
    // The elements are never closed, so this fails as XML rather than as music.
    EXPECT_TRUE(failureOf("<score-partwise><part>").startsWith("MusicXML illisible : "));
    for (const QString& measure : {pitchless, badStep, badOctave})
        EXPECT_TRUE(failureOf(onePartXml({measure})).startsWith("MusicXML illisible : ")) << measure.toStdString();
    EXPECT_TRUE(failureOf(scoreXml(scorePartXml(1, "S"), partXml(1, {noDivisions}))).startsWith("MusicXML illisible : "));
}
