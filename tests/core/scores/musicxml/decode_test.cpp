// The bytes of a score file read as text: .mxl containers, encodings, caps; and the faults a file can carry
// (a time of 0, only rests, huge values, an external entity), each read without harm.
#include "musicxml_fixture.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/services/importers/import_format_error.h"
#include "tests/support/zip_bytes.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::testing;

namespace {

using ZipItem = sorel::test::ZipBytesEntry;
using sorel::test::zipBytes;

// Returns the message of the ImportFormatError that decode throws, or an empty string when
// decoding succeeds, so a refusal that never comes can't match an expected message. An exception
// of another type passes through and fails the test.
QString decodeFailure(const QByteArray& bytes)
{
    try {
        MusicXmlImporter::decode(bytes);
    } catch (const ImportFormatError& error) {
        return error.message();
    }
    return {};
}

// A score of one part and one note whose work title shows which bytes were read. The title goes in
// unescaped: "&secret;" becomes an entity reference, which the external entity test relies on.
QString titled(const QString& title)
{
    return scoreXml(scorePartXml(1, "S"), partXml(1, {attributesXml(1) + noteXml("C5", 4)}),
        QStringLiteral("<work><work-title>%1</work-title></work>").arg(title));
}

} // namespace

// The two letters alone are not enough to choose the archive path; the four bytes PK 03 04 are, as
// the garbage case of the container test shows.
TEST(MusicXmlDecode, TwoBytesPkAreText)
{
    EXPECT_EQ(MusicXmlImporter::decode("PK"), "PK");
}

// Two scores differing only in title stand for the entries, so the imported title tells which
// entry was chosen.
TEST(MusicXmlDecode, ContainerChoosesItsRootfileOrTheFirstScoreEntry)
{
    const QByteArray named = titled("Nommée").toUtf8();
    const QByteArray first = titled("Première").toUtf8();
    struct Case {
        const char* name;
        std::vector<ZipItem> entries;
        QString title; // empty: refused
    };
    // A rootfile that exists wins over a score entry stored before it. When it is absent, the
    // choice falls to the first score entry in archive order, passing over what lies under
    // META-INF/ and names such as notes.txt. The extension is matched with its case, so score.XML
    // does not count.
    const std::vector<Case> cases{
        {"rootfile named", {{"META-INF/container.xml", containerXml("score/b.musicxml")}, {"a.xml", first},
                               {"score/b.musicxml", named}},
            "Nommée"},
        {"rootfile missing", {{"META-INF/container.xml", containerXml("absent.xml")}, {"META-INF/other.xml", named},
                                 {"notes.txt", named}, {"a.musicxml", first}},
            "Première"},
        {"no container", {{"b.xml", first}, {"c.xml", named}}, "Première"},
        {"upper-case extension", {{"score.XML", named}}, ""},
    };
    for (const Case& each : cases) {
        const QByteArray bytes = zipBytes(each.entries);
        // A refused row must stop here: decoding it again below would throw out of the loop and
        // leave the later rows unchecked.
        if (each.title.isEmpty()) {
            EXPECT_EQ(decodeFailure(bytes), "Archive .mxl sans partition MusicXML.") << each.name;
            continue;
        }
        EXPECT_EQ(importedDoc(MusicXmlImporter::decode(bytes))->title, each.title) << each.name;
    }
}

// A container that can't be parsed is refused outright, even though a.xml stands beside it; only a
// readable container with an absent rootfile falls back to another entry.
TEST(MusicXmlDecode, ContainerThatIsNoXmlOrNoZipIsRefused)
{
    EXPECT_TRUE(decodeFailure(zipBytes({{"META-INF/container.xml", "<container"}, {"a.xml", "<x/>"}}))
                    .startsWith("MusicXML illisible : "));
    // C3 opens a two-byte UTF-8 sequence and "<" can't complete it. In a score the same fault is
    // replaced by U+FFFD, but here it refuses the archive.
    EXPECT_TRUE(decodeFailure(zipBytes({{"META-INF/container.xml", "<container>\xC3</container>"}, {"a.xml", "<x/>"}}))
                    .startsWith("MusicXML illisible : "))
        << "a container that is not UTF-8";
    EXPECT_TRUE(decodeFailure("PK\x03\x04 garbage that is no archive").startsWith("Archive .mxl illisible : "));
}

TEST(MusicXmlDecode, EntriesOverTheCapsAreRefused)
{
    // 64 MiB and one byte, stored, over the cap of one entry; and a deflated run of zeros far beyond 200 to 1.
    const QByteArray huge(qsizetype(64) * 1024 * 1024 + 1, ' ');
    // Stored without compression, the entry has a ratio of about 1 to 1, so only the size cap can
    // refuse it.
    EXPECT_EQ(decodeFailure(zipBytes({{"a.xml", huge, true}})), "Archive .mxl trop grande.");
    // 8 MiB is well under the 64 MiB cap, so only the ratio can refuse this one: 8388608 / 200 is
    // about 41900 bytes, and one repeated byte deflates to far less.
    EXPECT_EQ(decodeFailure(zipBytes({{"a.xml", QByteArray(8 * 1024 * 1024, ' ')}})), "Archive .mxl trop grande.");
}

// Runs the whole path, from archive through container, decoding and parsing, on a choir with an
// accompaniment.
TEST(MusicXmlDecode, ChoirAndPianoContainerKeepsTheFourSungVoices)
{
    QString partList;
    QString parts;
    const QStringList names{"Soprano", "Alto", "Ténor", "Basse"};
    const QStringList pitches{"E5", "C5", "G4", "C3"};
    for (int i = 0; i < 4; ++i) {
        partList += scorePartXml(i + 1, names[i]);
        // Only the soprano has words, so the test also shows that lacking lyrics does not by
        // itself drop the other three voices.
        const QString lyric = i == 0 ? QStringLiteral("<lyric><text>Gloire</text></lyric>") : QString();
        parts += partXml(i + 1, {attributesXml(1) + noteXml(pitches[i], 4, lyric)});
    }
    partList += scorePartXml(5, "Piano");
    // A chord without words: were the piano kept, its notes would compete with the sung parts for
    // the four voices.
    parts += partXml(5, {attributesXml(1) + noteXml("C4", 4) + noteXml("E4", 4, "<chord/>")});
    const QByteArray mxl = zipBytes({{"META-INF/container.xml", containerXml("choeur.musicxml")},
        {"choeur.musicxml", scoreXml(partList, parts).toUtf8()}});
    const SolfaImportResult result = MusicXmlImporter::parse(MusicXmlImporter::decode(mxl));
    EXPECT_EQ(result.doc->voiceNames, (QStringList{"S", "A", "T", "B"}));
    // With one division to the quarter, a duration of 4 is one attack and three held beats.
    EXPECT_EQ(voiceCells(*result.doc, 0), "m' :- :- :-");
    // C3 carries no octave mark because the bass is written an octave lower than the soprano,
    // where the unmarked do is C4.
    EXPECT_EQ(voiceCells(*result.doc, 3), "d :- :- :-");
    EXPECT_TRUE(result.notes.contains(
        "Accompagnement instrumental laissé de côté : seules les parties chantées sont transcrites."));
    // Lyrics are keyed by voice, and a voice without words has no entry. The indexes after the
    // voice are verse, measure within the system, then beat.
    ASSERT_EQ(result.doc->systems.at(0).lyrics.size(), 1u);
    EXPECT_EQ(result.doc->systems.at(0).lyrics.at(0)[0][0][0], "Gloire");
}

TEST(MusicXmlDecode, ByteOrderMarksAndDeclaredEncodingsAreHonoured)
{
    // Each accented letter of this title exists in ISO-8859-1, so one expected title serves every
    // encoding below.
    const QString xml = titled("Noël à Zürich");
    // The encoders write no byte order mark by default. The marked cases add theirs by hand, and
    // the declared ones leave the byte order to be found from the text itself.
    QStringEncoder littleEndian(QStringConverter::Utf16LE);
    QStringEncoder bigEndian(QStringConverter::Utf16BE);
    QString declaredUtf16 = xml;
    // The declaration is changed along with the bytes so that the two agree.
    declaredUtf16.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    QString declaredLatin1 = xml;
    declaredLatin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + xml.toUtf8()},
        {"UTF-16 LE with a mark", "\xFF\xFE" + QByteArray(littleEndian(declaredUtf16))},
        {"UTF-16 BE with a mark", "\xFE\xFF" + QByteArray(bigEndian(declaredUtf16))},
        {"UTF-16 LE declared", QByteArray(littleEndian(declaredUtf16))},
        {"UTF-16 BE declared", QByteArray(bigEndian(declaredUtf16))},
        {"ISO-8859-1 declared", declaredLatin1.toLatin1()},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(importedDoc(MusicXmlImporter::decode(bytes))->title, "Noël à Zürich") << name;
    QByteArray broken = titled("Noël").toUtf8();
    // "ë" is C3 AB in UTF-8. Removing AB leaves a lead byte before "l"; the reader must replace
    // that byte alone and keep the "l".
    broken.replace("\xC3\xAB", "\xC3");
    EXPECT_EQ(importedDoc(MusicXmlImporter::decode(broken))->title, QStringLiteral("No\uFFFDl"));
}

TEST(MusicXmlDecode, DoctypeIsAllowedButNoExternalEntityIsRead)
{
    // The fixture names the public DTD; reading it needs no network and no file.
    EXPECT_EQ(importedDoc(MusicXmlImporter::decode(dataFile("01a-pitches.musicxml")))->title, "Pitches and accidentals");
    // The entity points at a real file of the test data, so a reader that resolved it would find
    // something to load. The section call drops the declaration that titled() writes, since a
    // second one after the DOCTYPE would be malformed.
    const QString outside = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE score-partwise [<!ENTITY secret SYSTEM "
                                           "\"file://" SOREL_TEST_DATA "/71-harmony.musicxml\">]>")
        + titled("&secret;").section("?>", 1);
    // Both outcomes pass: the score is read without the file's text in its title, or it is refused
    // as unreadable.
    try {
        EXPECT_FALSE(importedDoc(outside)->title.contains("harmony"));
    } catch (const ImportFormatError& error) {
        EXPECT_TRUE(error.message().startsWith("MusicXML illisible : "));
    }
}

TEST(MusicXmlFaults, BeatsOrBeatTypeOfZeroOrLessAreUnreadable)
{
    // Each half falls back to 4 on its own: 3/0 keeps its 3 beats and becomes 3/4, while 6/-8
    // keeps its 6 and becomes 6/4.
    const std::vector<std::pair<QString, QString>> cases{{"0/4", "4/4"}, {"3/0", "3/4"}, {"-2/4", "4/4"},
        {"0/0", "4/4"}, {"6/-8", "6/4"}};
    for (const auto& [time, kept] : cases) {
        const auto doc = importedDoc(onePartXml({noteXml("C5", 4)}, 1, 0, time));
        EXPECT_EQ(doc->time, kept) << time.toStdString();
        // The note lasts four quarters and each kept beat type is 4, so the measure has 4 beats
        // even where the time says 3 or 6.
        EXPECT_EQ(measureAt(*doc, 0).beatCount(beatsOfTime(doc->time)), 4) << time.toStdString();
    }
}

TEST(MusicXmlFaults, OnlyRestsIsNoScore)
{
    try {
        // An empty pitch makes noteXml write a rest, so the measures have length but no sound.
        MusicXmlImporter::parse(onePartXml({noteXml("", 4), noteXml("", 4)}));
        FAIL() << "a score of rests was read";
    } catch (const ImportFormatError& error) {
        EXPECT_EQ(error.message(), "Aucune note dans ce MusicXML.");
    }
}

TEST(MusicXmlFaults, HugeValuesAreBounded)
{
    // 2147483648 is one more than a signed 32-bit integer holds.
    const QString wild = QStringLiteral("<note><pitch><step>C</step><alter>100000</alter><octave>99999</octave></pitch>"
                                        "<duration>2147483648</duration></note>");
    // 9223372036854775807 is the largest signed 64-bit value, so adding anything to it would
    // overflow; -1e300 fits no integer type.
    const QString low = QStringLiteral("<note><pitch><step>C</step><alter>-1e300</alter><octave>-99999</octave></pitch>"
                                       "<duration>9223372036854775807</duration></note>");
    const auto doc = importedDoc(onePartXml({wild, low, noteXml("C5", 4)}));
    // The ordinary third measure must still be there after the two oversized ones; the assertion
    // also guards the measure indexes below.
    ASSERT_EQ(doc->measureCount(), 3);
    for (int m = 0; m < 2; ++m)
        EXPECT_EQ(measureAt(*doc, m).beatCount(4), 12) << m;
    // Octave 10 and twelve sharps, octave -1 and twelve flats: the spelling stays short.
    EXPECT_LE(measureAt(*doc, 0).cell(0, 0).size(), 12);
    EXPECT_LE(measureAt(*doc, 1).cell(0, 0).size(), 12);
}

TEST(MusicXmlFaults, VerseRowsAreBoundedWhateverTheVerseNumbers)
{
    // 300 measures whose notes each carry a verse of their own would make 300 x 300 rows of cells.
    QStringList measures;
    for (int m = 0; m < 300; ++m)
        measures.push_back(noteXml("C5", 4, QStringLiteral("<lyric number=\"%1\"><text>la</text></lyric>").arg(m + 1)));
    // Systems hold four measures, and a verse with no words in a system has no row there. The
    // first system thus shows verses 1 to 4 only.
    const auto doc = importedDoc(onePartXml(measures));
    // The 50 verses of the lowest numbers are kept: those of the first 50 measures.
    EXPECT_EQ(doc->systems.at(0).lyrics.at(0).size(), 4);
    // This system holds measures 49 to 52, of which only verses 49 and 50 are within the bound.
    EXPECT_EQ(doc->systems.at(12).lyrics.at(0).size(), 2);
    EXPECT_TRUE(doc->systems.back().lyrics.empty());
}
