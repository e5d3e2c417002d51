// The MusicXML a score is exported as: the head, one part per voice with its clef, the attributes where the key or
// the beat count changes, the notes of every cell with their figures, ties and lyrics, and the cleaning of texts.
#include "score_musicxml_fixture.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::testing;

namespace {

// A measure's attributes as "divisions=48 fifths=0 time=4/4 clef=G2-1", only what is written; "" without them.
QString attributesText(const XmlNode& measure)
{
    // Turns the attributes into one line, so that a test can compare what is written and also what
    // is left out: an element that is absent adds nothing to the text.
    const XmlNode* attributes = childOf(measure, QStringLiteral("attributes"));
    if (!attributes)
        return {};
    QStringList parts;
    if (childOf(*attributes, QStringLiteral("divisions")))
        parts.append(QStringLiteral("divisions=") + textAt(*attributes, QStringLiteral("divisions")));
    if (childOf(*attributes, QStringLiteral("key")))
        parts.append(QStringLiteral("fifths=") + textAt(*attributes, QStringLiteral("key/fifths")));
    if (childOf(*attributes, QStringLiteral("time")))
        parts.append(QStringLiteral("time=%1/%2")
                         .arg(textAt(*attributes, QStringLiteral("time/beats")),
                             textAt(*attributes, QStringLiteral("time/beat-type"))));
    // Sign, line and octave change are joined without separators: G, 2 and -1 give "clef=G2-1",
    // and a clef without an octave change stays "clef=F4".
    if (const XmlNode* clef = childOf(*attributes, QStringLiteral("clef"))) {
        QString text = QStringLiteral("clef=") + textAt(*clef, QStringLiteral("sign"))
            + textAt(*clef, QStringLiteral("line"));
        if (childOf(*clef, QStringLiteral("clef-octave-change")))
            text += textAt(*clef, QStringLiteral("clef-octave-change"));
        parts.append(text);
    }
    // Each child must have given one part of the text. An element this helper doesn't know, or one
    // written twice, would otherwise be passed over and the comparison would still succeed.
    EXPECT_EQ(childNames(*attributes).split(u' ').size(), parts.size()) << childNames(*attributes).toStdString();
    return parts.join(u' ');
}

// The first note of measure `measure` of part `part`.
QString firstNote(const XmlNode& root, int part, int measure)
{
    // Both indexes start at 0. at() throws when the measure is missing, where [] would read beyond
    // the end; the text is then cut at the first ", " between notes.
    return measureNotes(*measuresOf(root, part).at(size_t(measure))).section(QStringLiteral(", "), 0, 0);
}

// One entry per measure, "" where nothing is written, so that the position in the list is the
// measure's index.
QStringList allAttributes(const XmlNode& root, int part)
{
    QStringList texts;
    for (const XmlNode* measure : measuresOf(root, part))
        texts.append(attributesText(*measure));
    return texts;
}

} // namespace

TEST(ScoreMusicXmlExport, theHeadCarriesTitleCreatorSoftwareAndTheStoredScore)
{
    auto doc = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S")}, {{QStringLiteral("d :r :m :f")}});
    // Outer blanks and characters XML must escape: the title has to come back unchanged, blanks
    // included, while the author below is trimmed.
    doc->title = QStringLiteral("  Grâce & paix <1>  ");
    const ScoreEntry entry = entryOf(doc);
    const QString text = ScoreMusicXml::exportScore(entry);
    // The declaration, the indentation, the line ends and the missing DOCTYPE are checked on the
    // raw text, because the parsed tree no longer shows them.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise")))
        << text.left(80).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("DOCTYPE")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n  <work>\n    <work-title>")));
    EXPECT_FALSE(text.contains(u'\r'));

    // Indentation leaves blank texts between the elements; they are dropped so that the child
    // names below list elements only.
    const XmlNode root = parseXmlTree(text, {}, XmlBlankTexts::drop);
    EXPECT_EQ(root.value, QStringLiteral("score-partwise"));
    EXPECT_EQ(root.attribute(QStringLiteral("version")), QStringLiteral("4.0"));
    EXPECT_EQ(childNames(root), QStringLiteral("work identification part-list part"));
    EXPECT_EQ(textAt(root, QStringLiteral("work/work-title")), doc->title) << "not trimmed";
    EXPECT_EQ(textAt(root, QStringLiteral("identification/encoding/software")), QStringLiteral("Sorel"));
    const XmlNode* field = childOf(*childOf(*childOf(root, QStringLiteral("identification")),
                                       QStringLiteral("miscellaneous")),
        QStringLiteral("miscellaneous-field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->attribute(QStringLiteral("name")), QStringLiteral("lasorel-solfa"));
    // The stored score may be spread over several text nodes, so they are joined before the
    // comparison.
    QString copy;
    for (const XmlNode& child : field->children)
        copy += child.value;
    // The file carries the whole entry as JSON next to the notes. The comparison is by bytes, so a
    // reader gets exactly what the entry gives.
    EXPECT_EQ(copy.toUtf8(), json::dump(entry.toJson())) << "compact, with its format tag";
    EXPECT_TRUE(copy.contains(QStringLiteral("\"format\":\"LaSorel.solfa/1\"")));

    struct Row {
        QString author;
        QString creator; // "-": none
    };
    const Row rows[] = {{{}, QStringLiteral("-")}, {QStringLiteral("   "), QStringLiteral("-")},
        {QStringLiteral("  J. Martin  "), QStringLiteral("J. Martin")},
        {QStringLiteral("\u0001 Anne\uFFFE "), QStringLiteral("Anne")}};
    for (const Row& row : rows) {
        doc->author = row.author;
        // The same document is exported again for each row, so only the author differs between the
        // trees.
        const XmlNode withAuthor = exportedTree(doc);
        const XmlNode& identification = *childOf(withAuthor, QStringLiteral("identification"));
        EXPECT_EQ(textAt(identification, QStringLiteral("creator")), row.creator) << row.author.toStdString();
        if (const XmlNode* creator = childOf(identification, QStringLiteral("creator"))) {
            EXPECT_EQ(creator->attribute(QStringLiteral("type")), QStringLiteral("composer"));
            // The creator has to stand before the encoding, and the comparison of names covers
            // this order too.
            EXPECT_EQ(childNames(identification), QStringLiteral("creator encoding miscellaneous"));
        }
    }
}

TEST(ScoreMusicXmlExport, fourVoicesGetTheirPartsClefsAndOctaves)
{
    const QStringList voices{QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("B")};
    // All four voices hold the same cells, so a difference between their parts can come only from
    // the voice.
    auto doc = scoreOf(QStringLiteral("4/4"), voices,
        {{QStringLiteral("d :r :m :f"), QStringLiteral("d :r :m :f"), QStringLiteral("d :r :m :f"),
            QStringLiteral("d :r :m :f")}},
        QStringLiteral("Eb"));
    // The premise of the expected notes: in Eb "d" is E4b at octave 0, and the two lower voices at
    // -1 give E3b.
    ASSERT_EQ(doc->voiceOctaves, (QList<int>{0, 0, -1, -1}));
    doc->tempo = 90;
    const XmlNode root = exportedTree(doc);

    QStringList partList;
    for (const XmlNode* part : childrenNamed(*childOf(root, QStringLiteral("part-list")), QStringLiteral("score-part")))
        partList.append(part->attribute(QStringLiteral("id")) + u'=' + textAt(*part, QStringLiteral("part-name")));
    // The ids of the part list and those of the parts below must agree in value and order, since
    // the id is what links a part to its name.
    EXPECT_EQ(partList, (QStringList{"P1=S", "P2=A", "P3=T", "P4=B"}));
    QStringList partIds;
    for (const XmlNode* part : partsOf(root))
        partIds.append(part->attribute(QStringLiteral("id")));
    EXPECT_EQ(partIds, (QStringList{"P1", "P2", "P3", "P4"}));

    // The tenor has a G clef with an octave change of -1: its notes are stored at their sounding
    // pitch, E3b, and the clef accounts for the octave. The bass gets an F clef and needs no such
    // change.
    const char* const clefs[] = {"clef=G2", "clef=G2", "clef=G2-1", "clef=F4"};
    const char* const firstNotes[] = {"E4b", "E4b", "E3b", "E3b"};
    for (int v = 0; v < 4; ++v) {
        const XmlNode& measure = *measuresOf(root, v).front();
        // Every part begins with the full set of attributes; fifths=-3 stands for the three flats
        // of Eb.
        EXPECT_EQ(attributesText(measure), QStringLiteral("divisions=48 fifths=-3 time=4/4 ") + clefs[v]) << v;
        EXPECT_TRUE(measureNotes(measure).startsWith(QString::fromLatin1(firstNotes[v]) + u' ')) << v;
        // The key and tempo are told once, above the first measure of the first part.
        const XmlNode* direction = childOf(measure, QStringLiteral("direction"));
        // Only part 0 may have the direction, otherwise a reader would show the key text once per
        // voice.
        EXPECT_EQ(direction != nullptr, v == 0) << v;
        if (direction) {
            EXPECT_EQ(childNames(measure).section(u' ', 0, 1), QStringLiteral("attributes direction"));
            EXPECT_EQ(direction->attribute(QStringLiteral("placement")), QStringLiteral("above"));
            EXPECT_EQ(textAt(*direction, QStringLiteral("direction-type/words")), QStringLiteral("Do = Eb"));
            EXPECT_EQ(childOf(*direction, QStringLiteral("sound"))->attribute(QStringLiteral("tempo")),
                QStringLiteral("90"));
        }
    }
}

TEST(ScoreMusicXmlExport, cellsBecomeNotesWithTheirFigures)
{
    struct Row {
        const char* time;
        const char* key;
        const char* cell;
        const char* notes;
    };
    // Lengths count in 48ths of a quarter note. "d.,r" splits a beat into 36 and 12, a dotted
    // eighth and a 16th; "drm" gives 48 / 3 = 16 each, eighths marked "/3" for the triplet. The
    // beat follows the lower figure of the time: 24 in 6/8, so "drm" in 3/8 gives 8 each, and 96
    // in 2/2, so "d.r" gives two quarters. The octave number goes with the written letter: in B,
    // "m" is D5#, above the C that opens octave 5.
    const Row rows[] = {
        {"4/4", "C", "d", "C4 48 quarter"},
        {"4/4", "C", "d.r", "C4 24 eighth, D4 24 eighth"},
        {"4/4", "C", "d.,r", "C4 36 eighth., D4 12 16th"},
        {"4/4", "C", "drm", "C4 16 eighth/3, D4 16 eighth/3, E4 16 eighth/3"},
        {"4/4", "C", "", "r 48 quarter"},
        {"4/4", "C", "fi", "F4# 48 quarter"},
        {"4/4", "C", "ta,", "B3b 48 quarter"},
        {"4/4", "C", "d'", "C5 48 quarter"},
        {"4/4", "Eb", "d", "E4b 48 quarter"},
        {"4/4", "Db", "t", "C5 48 quarter"},
        {"4/4", "Gb", "f", "C5b 48 quarter"},
        {"4/4", "B", "m", "D5# 48 quarter"},
        {"6/8", "C", "d", "C4 24 eighth"},
        {"2/2", "C", "d.r", "C4 48 quarter, D4 48 quarter"},
        {"3/8", "C", "drm", "C4 8 16th/3, D4 8 16th/3, E4 8 16th/3"},
        {"4/4", "C", "drmfs", "C4 10 -, D4 10 -, E4 10 -, F4 10 -, G4 10 -"},
        // A beat of no length has no divisions: such a time is read as quarter-note beats.
        {"4/0", "C", "d", "C4 48 quarter"},
    };
    for (const Row& row : rows) {
        const QString time = QString::fromLatin1(row.time);
        const int beats = time.section(u'/', 0, 0).toInt();
        // The row's cell goes on the first beat and the others stay empty, which the export turns
        // into rests.
        QStringList cells(beats, QString());
        cells[0] = QString::fromLatin1(row.cell);
        auto doc = scoreOf(time, {QStringLiteral("S")}, {{cells.join(u':')}}, QString::fromLatin1(row.key));
        const XmlNode root = exportedTree(doc);
        const XmlNode& measure = *measuresOf(root, 0).front();
        const QString notes = measureNotes(measure);
        // Cuts the text at the first rest that follows a note. The row with the empty cell still
        // works: its first rest has no ", " before it, so "r 48 quarter" remains.
        EXPECT_EQ(notes.section(QStringLiteral(", r "), 0, 0), QString::fromLatin1(row.notes)) << row.cell;
        // The time 4/0 is expected as 4/4. The spaces around the searched text make the match
        // cover the whole time value, between the fifths and the clef.
        const QString denominator = time == u"4/0" ? QStringLiteral("4") : time.section(u'/', 1);
        EXPECT_TRUE(attributesText(measure).contains(QStringLiteral(" time=%1/%2 ").arg(beats).arg(denominator)))
            << row.time;
    }
}

TEST(ScoreMusicXmlExport, tiesJoinNotesAcrossBeatsAndMeasuresButNeverARest)
{
    struct Row {
        QList<QStringList> measures;
        QString notes;
    };
    // In the expected text "^" starts a tie and "~" ends one, so a note in the middle of a chain
    // has both, "~^". In the last two rows a "-" finds no sounding note right before it, at the
    // start of the score or after an empty beat, and becomes a rest.
    const Row rows[] = {
        {{{QStringLiteral("d :- :- :")}},
            QStringLiteral("C4 48 quarter^, C4 48 quarter~^, C4 48 quarter~, r 48 quarter")},
        // A tie on the first beat carries the start back to the last note of the measure before.
        {{{QStringLiteral(": : :s.l")}, {QStringLiteral("- :d : :")}},
            QStringLiteral("r 48 quarter, r 48 quarter, r 48 quarter, G4 24 eighth, A4 24 eighth^ | "
                           "A4 48 quarter~, C4 48 quarter, r 48 quarter, r 48 quarter")},
        {{{QStringLiteral("- :d.- :r :")}},
            QStringLiteral("r 48 quarter, C4 24 eighth^, C4 24 eighth~, D4 48 quarter, r 48 quarter")},
        {{{QStringLiteral("d : :- :")}}, QStringLiteral("C4 48 quarter, r 48 quarter, r 48 quarter, r 48 quarter")},
    };
    for (const Row& row : rows) {
        auto doc = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S")}, row.measures);
        // The measures of a part are joined by " | ", which lets one text cover a tie that crosses
        // the bar line.
        EXPECT_EQ(partNotes(exportedTree(doc), 0), row.notes);
    }
}

TEST(ScoreMusicXmlExport, aVoiceWithoutARowRestsAWholeMeasureAndTiesNothingAfterIt)
{
    const QStringList voices{QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("B")};
    struct Row {
        const char* time;
        const char* rest;
    };
    // A silent measure is one rest as long as the measure: 4 x 48 = 192, 3 x 48 = 144, and 6 x 24
    // = 144 in 6/8. The 240 of 5/4 fits no single note figure, so that rest is written without a
    // type.
    const Row rows[] = {{"4/4", "r 192 whole"}, {"3/4", "r 144 half."}, {"5/4", "r 240 -"}, {"6/8", "r 144 half."}};
    for (const Row& row : rows) {
        const QString time = QString::fromLatin1(row.time);
        const int beats = time.section(u'/', 0, 0).toInt();
        // Every beat sings "d", so the first measure leaves each voice with a note that a wrong
        // tie could take up again.
        const QString full = QStringList(beats, QStringLiteral("d")).join(u':');
        auto doc = scoreOf(time, voices, {{full, full, full, full}});
        // A second system that sings only S and A, then a third where the lower voices hold "-".
        SolfaSystem two;
        // The copied measures hold rows for four voices, but the system declares two. T and B must
        // then rest in it, whatever those rows say.
        two.voices = 2;
        two.measures.push_back(doc->systems[0].measures[0].copy());
        two.measures.push_back(doc->systems[0].measures[0].copy());
        doc->systems.push_back(std::move(two));
        SolfaSystem three;
        three.measures.push_back(SolfaMeasure::empty(4, beats));
        // Each voice starts the last system with a hold. Whether it becomes a tie or a rest
        // depends only on what the voice did in the measure before.
        for (QStringList& cells : three.measures[0].beats)
            cells[0] = QStringLiteral("-");
        doc->systems.push_back(std::move(three));

        const XmlNode root = exportedTree(doc);
        // T and B last sang in measure 0 and then rested through measures 1 and 2, so their hold
        // in measure 3 has no note to lengthen.
        for (int v = 2; v < 4; ++v) {
            const std::vector<const XmlNode*> measures = measuresOf(root, v);
            ASSERT_EQ(measures.size(), 4u);
            EXPECT_EQ(measureNotes(*measures[1]), QString::fromLatin1(row.rest)) << row.time << v;
            EXPECT_EQ(measureNotes(*measures[2]), QString::fromLatin1(row.rest)) << row.time << v;
            EXPECT_TRUE(measureNotes(*measures[3]).startsWith(QStringLiteral("r "))) << "no tie from two measures back";
            EXPECT_FALSE(measureNotes(*measures[3]).contains(u'~')) << row.time;
        }
        // The opposite case: A sang up to the end of measure 2, so the same "-" does continue its
        // note.
        EXPECT_TRUE(measureNotes(*measuresOf(root, 1)[3]).contains(QStringLiteral("~"))) << "A still sang";
    }
}

TEST(ScoreMusicXmlExport, attributesAreWrittenWhereTheKeyOrTheBeatCountChanges)
{
    // Seven measures in one system. Most cells hold a single beat; the remaining beats are
    // expected to be filled up to the measure's count.
    auto doc = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S"), QStringLiteral("B")},
        {{QStringLiteral("d"), QStringLiteral("d")}, {QStringLiteral("t :d :f"), QStringLiteral("t")},
            {QStringLiteral("f"), QStringLiteral("f")}, {QStringLiteral("f"), QStringLiteral("f")},
            {QStringLiteral("s"), QStringLiteral("s")}, {QStringLiteral("t"), QStringLiteral("t")},
            {QStringLiteral("m"), QStringLiteral("m")}});
    auto& measures = doc->systems[0].measures;
    measures[0].bc = 1; // a pickup
    // The key stays in force for the measures after it, up to the change to F in the last one.
    measures[1].keyChange = QStringLiteral("G");
    measures[3].bc = 3;
    measures[5].bc = 4; // its own count, equal to the time's
    measures[6].keyChange = QStringLiteral("F");
    measures[6].bc = 2;
    const XmlNode root = exportedTree(doc);
    for (int v = 0; v < 2; ++v) {
        const QString clef = v == 0 ? QStringLiteral("clef=G2") : QStringLiteral("clef=F4");
        // The time is expected wherever a measure's own count differs from that of the measure
        // before, including the return to none: 4/4 comes back after the pickup and after 3/4. It
        // is also written again for the sixth measure, whose own count of 4 follows a measure
        // without one. Measure 2 changes nothing and gets no attributes. The clef and the
        // divisions appear only at the start.
        EXPECT_EQ(allAttributes(root, v), (QStringList{QStringLiteral("divisions=48 fifths=0 time=1/4 ") + clef,
                                              "fifths=1 time=4/4", "", "time=3/4", "time=4/4", "time=4/4",
                                              "fifths=-1 time=2/4"}))
            << v;
    }
    // Spelled in G from its key change on: "t" is F#, "f" is C.
    EXPECT_EQ(measureNotes(*measuresOf(root, 0)[1]).section(QStringLiteral(", "), 0, 2),
        QStringLiteral("F5# 48 quarter, G4 48 quarter, C5 48 quarter"));
    // This measure has no key change of its own: "f" is C because G is still in force, whereas in
    // the first key it would be F.
    EXPECT_EQ(firstNote(root, 0, 2), QStringLiteral("C5 48 quarter"));
    EXPECT_EQ(firstNote(root, 1, 4), QStringLiteral("D4 48 quarter")) << "B sings an octave lower";
    EXPECT_EQ(measureNotes(*measuresOf(root, 0)[6]).count(QStringLiteral(", ")), 1) << "two beats";
    // The last measure is already spelled in F, where "m" is A.
    EXPECT_EQ(firstNote(root, 0, 6), QStringLiteral("A4 48 quarter"));
}

TEST(ScoreMusicXmlExport, lyricsGoOnTheFirstNoteOfTheirBeat)
{
    // S holds its third beat, so that beat has no note of its own to carry a syllable.
    auto doc = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S"), QStringLiteral("A")},
        {{QStringLiteral("d :r.m :- :s"), QStringLiteral("d :r :m :f")}});
    SolfaSystem& system = doc->systems[0];
    // The outer list is the verses, then come the measures, then the beats. "trois" and "three"
    // fall on the held beat and are left out; the blank text and the one holding only a forbidden
    // character give no lyric; " one " is trimmed. "two" goes on D4 only, not on the second note
    // of its beat.
    system.lyrics[0] = {
        {{QStringLiteral("un"), QStringLiteral("  "), QStringLiteral("trois"), QStringLiteral("quatre")}},
        {{QStringLiteral(" one "), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("\u0001")}}};
    // The first verse is empty, yet "deux" keeps the number 2: verses are numbered by their place,
    // not by what is written.
    system.lyrics[1] = {{}, {{QStringLiteral("deux"), QStringLiteral("\uFFFEdeux")}}};
    const XmlNode root = exportedTree(doc);
    EXPECT_EQ(partNotes(root, 0),
        QStringLiteral("C4 48 quarter 1:un 2:one, D4 24 eighth 2:two, E4 24 eighth^, E4 48 quarter~, "
                       "G4 48 quarter 1:quatre"));
    EXPECT_EQ(partNotes(root, 1),
        QStringLiteral("C4 48 quarter 2:deux, D4 48 quarter 2:deux, E4 48 quarter, F4 48 quarter"));
    const XmlNode& lyric = *childOf(*childrenNamed(*measuresOf(root, 1)[0], QStringLiteral("note"))[0],
        QStringLiteral("lyric"));
    // The order of the children counts here, as a MusicXML lyric has its syllabic before its text.
    EXPECT_EQ(childNames(lyric), QStringLiteral("syllabic text"));
    EXPECT_EQ(textAt(lyric, QStringLiteral("syllabic")), QStringLiteral("single"));
}

TEST(ScoreMusicXmlExport, noteElementsKeepTheirOrder)
{
    // Six notes from four beats: three triplet notes, the held "m", "fi" and a rest. Together they
    // show each optional child of a note.
    auto doc = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S")}, {{QStringLiteral("drm :- :fi :")}});
    doc->systems[0].lyrics[0] = {{{QStringLiteral("la")}}};
    const XmlNode root = exportedTree(doc);
    const std::vector<const XmlNode*> notes = childrenNamed(*measuresOf(root, 0)[0], QStringLiteral("note"));
    ASSERT_EQ(notes.size(), 6u);
    // MusicXML fixes the order of a note's children, so the names are compared as one sequence; a
    // misplaced element would make the file invalid even with the right content.
    EXPECT_EQ(childNames(*notes[0]), QStringLiteral("pitch duration voice type time-modification lyric"));
    // The third triplet note starts the tie. A tie is told twice: "tie" after the duration for the
    // sound, and within "notations" near the end for the drawing.
    EXPECT_EQ(childNames(*notes[2]), QStringLiteral("pitch duration tie voice type time-modification notations"));
    EXPECT_EQ(childNames(*notes[3]), QStringLiteral("pitch duration tie voice type notations"));
    // Only a raised or lowered note has "alter", between step and octave; the plain note below
    // goes without it.
    EXPECT_EQ(childNames(*childOf(*notes[4], QStringLiteral("pitch"))), QStringLiteral("step alter octave"));
    EXPECT_EQ(childNames(*childOf(*notes[0], QStringLiteral("pitch"))), QStringLiteral("step octave"));
    EXPECT_EQ(childNames(*notes[5]), QStringLiteral("rest duration voice type"));
    EXPECT_EQ(textAt(*notes[5], QStringLiteral("voice")), QStringLiteral("1"));
}

TEST(ScoreMusicXmlExport, charactersXmlForbidsAreDroppedFromTextsAndKeptInTheCopy)
{
    // The part name goes through the same cleaning as the title, so the forbidden characters are
    // put inside a word where a leftover would show.
    auto doc = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S\u0002opr\uFFFFano")}, {{QStringLiteral("d")}});
    // Mixes characters XML forbids with U+1D11E, which is allowed but takes two QChar units. A
    // cleaning that judged each unit alone could lose it.
    doc->title = QStringLiteral("Cantique\u0001 \uFFFEnouveau \U0001D11E\u0008");
    const QString text = ScoreMusicXml::exportScore(entryOf(doc));
    const XmlNode root = parseXmlTree(text, {}, XmlBlankTexts::drop);
    EXPECT_EQ(textAt(root, QStringLiteral("work/work-title")), QStringLiteral("Cantique nouveau \U0001D11E"));
    EXPECT_EQ(textAt(*childOf(root, QStringLiteral("part-list")), QStringLiteral("score-part/part-name")),
        QStringLiteral("Soprano"));
    // The JSON copy writes these characters as backslash escapes in plain ASCII, so the document
    // stays valid XML and the original title can still be restored from it.
    EXPECT_TRUE(text.contains(QStringLiteral("Cantique\\u0001 \\ufffenouveau")));
    // The whole text is searched, so the character may not slip through in the copy either.
    EXPECT_FALSE(text.contains(QChar(0xFFFE)));
}
