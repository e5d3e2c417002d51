/*
 * Checks the steps that the song readers share, without reading any song file: decoding bytes,
 * understanding verse labels, cutting text into blocks and adding them to a song. It ends with the
 * format table, which picks a reader by file extension.
 */
#include "core/services/importers/decode_text.h"
#include "core/services/importers/song_readers.h"

#include "tests/core/songbooks/song_importers/song_import_support.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(DecodeText, EveryEncodingGivesTheSameText)
{
    const QString expected = QStringLiteral("Gloire à Dieu 5 €");
    const QByteArray utf8 = expected.toUtf8();
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    for (const QChar c : expected) {
        // Splits each UTF-16 unit by hand, low byte first here and high byte first below. The euro
        // sign, U+20AC, gives AC 20 and then 20 AC.
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // Bytes that are not valid UTF-8 are read as windows-1252, so a cut-off sequence such as C3 at
    // the end becomes "Ã". The five bytes that windows-1252 leaves unassigned map to the code
    // points of the same value. A lone last byte in UTF-16 is ignored.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-8 sans marque", utf8, expected},
        {"UTF-8 avec marque", "\xEF\xBB\xBF" + utf8, expected},
        {"UTF-16 petit-boutiste", utf16le, expected},
        {"UTF-16 gros-boutiste", utf16be, expected},
        {"UTF-16 à octet impair", utf16le + 'x', expected},
        {"windows-1252", QByteArray("Gloire \xE0 Dieu 5 \x80"), expected},
        {"windows-1252, octets non attribués", QByteArray("\x81\x8D\x8F\x90\x9D\x9F"), QStringLiteral("\u0081\u008D\u008F\u0090\u009D\u0178")},
        // A mark followed by malformed UTF-8: the whole array, mark included, is windows-1252.
        {"marque UTF-8 puis octet isolé", QByteArray("\xEF\xBB\xBF\xE9t\xE9"), QStringLiteral("ï»¿été")},
        {"UTF-8 tronqué", QByteArray("caf\xC3"), QStringLiteral("cafÃ")},
        {"vide", QByteArray(), QString()},
        {"marque seule", QByteArray("\xEF\xBB\xBF"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeText(c.bytes), c.text);
    }
}

TEST(ParseVerseLabel, FreeLabelsGiveKindAndNumber)
{
    using L = std::optional<VerseLabel>;
    // Case, accents, brackets and a final colon do not matter, and a missing number gives 0. A
    // letter after the number is accepted in "v1a" but not in "Chorus 1b". A number too large for
    // an int refuses the whole label, whereas SongText::parseHeader keeps such a header with
    // number 0.
    const struct {
        const char* label;
        L expected;
    } cases[] = {
        {"Verse 2", VerseLabel{VerseTag::verse, 2}},
        {"Refrain", VerseLabel{VerseTag::chorus, 0}},
        {"Pré-refrain 1", VerseLabel{VerseTag::preChorus, 1}},
        {"[Pré-refrain]", VerseLabel{VerseTag::preChorus, 0}},
        {"pre chorus", VerseLabel{VerseTag::preChorus, 0}},
        {"v1a", VerseLabel{VerseTag::verse, 1}},
        {"C1", VerseLabel{VerseTag::chorus, 1}},
        {"Vers 1", VerseLabel{VerseTag::verse, 1}},
        {"  (Couplet 3):  ", VerseLabel{VerseTag::verse, 3}},
        {"Étiquette", VerseLabel{VerseTag::tag, 0}},
        {"Coda", VerseLabel{VerseTag::outro, 0}},
        {"Interlude 2", VerseLabel{VerseTag::instrumental, 2}},
        {"autre", VerseLabel{VerseTag::other, 0}},
        {"Chorus 1b", std::nullopt},
        {"Final", std::nullopt},
        {"slide", std::nullopt},
        {"", std::nullopt},
        {"12", std::nullopt},
        {"verse 99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(parseVerseLabel(QString::fromUtf8(c.label)), c.expected);
    }
}

TEST(SongBlocks, BlankLinesCutAndLabelsNumber)
{
    // Lines holding only spaces count as blank, and several in a row make a single cut, so no
    // empty blocks appear. Each line is trimmed and carriage returns are removed.
    EXPECT_EQ(song_readers::splitBlocks(QStringLiteral("\r\n un\r\ndeux \r\n  \r\n\r\n\ttrois\n\n\n")),
        QStringList({QStringLiteral("un\r\ndeux").replace(QStringLiteral("\r"), QString()), QStringLiteral("trois")}));

    ImportedSong song;
    // A block without a label, or with an unnumbered "Verse", takes the number after the last
    // verse: "Verse 4" makes the next one V5. The chorus does not advance the count. "Chorus" with
    // nothing below it is taken as lyrics and becomes V6.
    song_readers::addBlocks(song, song_readers::splitBlocks(QStringLiteral(
        "Refrain\nGloire à toi\n\nPremière ligne\n\nVerse 4\nQuatrième\n\nCinquième\n\nChorus\n\nVerse\nSixième")));
    EXPECT_EQ(test::describe(song), QStringLiteral(" |  |  |  | C0 Gloire à toi / V1 Première ligne / V4 Quatrième / "
                                                   "V5 Cinquième / V6 Chorus / V7 Sixième | "));

    ImportedSong ordered;
    // Entries that are not labels, such as "x", are skipped without stopping the rest, and free
    // names end up as short tokens.
    song_readers::addSequence(ordered, {QStringLiteral("V1"), QStringLiteral("x"), QStringLiteral("Refrain"), QStringLiteral("b2")});
    EXPECT_EQ(test::describe(ordered), QStringLiteral(" |  |  |  |  | V1 C B2"));
}

TEST(SongBlocks, AddVerseCleansAndDropsEmptyText)
{
    ImportedSong song;
    song.addVerse(VerseTag::bridge, 2, QStringLiteral("\n  un  \t\ndeux  \n\n"));
    // Nothing is left of this text after trimming, so no verse is added and the song keeps only
    // the bridge.
    song.addVerse(VerseTag::verse, 1, QStringLiteral(" \n\t\n"));
    ASSERT_EQ(song.verses.size(), 1u);
    EXPECT_EQ(song.verses[0], (ImportedVerse{VerseTag::bridge, 2, QStringLiteral("un\ndeux")}));
}

TEST(SongFormats, OneRowPerFormatAndOneFallback)
{
    QStringList seen;
    int fallbacks = 0;
    for (const SongFormat& format : songFormats()) {
        // Comparing the two null checks for inequality demands exactly one reader per format:
        // having both fails just as having neither does.
        EXPECT_NE(format.readText == nullptr, format.readPath == nullptr) << format.label.toStdString();
        fallbacks += format.extensions.isEmpty();
        for (const QString& extension : format.extensions) {
            // An extension listed twice, even in different rows, would make the choice of reader
            // depend on the order of the table.
            EXPECT_FALSE(seen.contains(extension)) << extension.toStdString();
            seen << extension;
        }
    }
    EXPECT_EQ(fallbacks, 1);
    // The lookup ignores case. An empty or unlisted extension gets the fallback, the one row
    // without extensions.
    for (const auto& [extension, label] : {std::pair{"CHO", "ChordPro"}, {"Db", "OpenLP"}, {"", "OpenLyrics, OpenSong, EasySlides (XML)"},
             {"xml", "OpenLyrics, OpenSong, EasySlides (XML)"}, {"json", "OpenLyrics, OpenSong, EasySlides (XML)"}})
        EXPECT_EQ(songFormatFor(QString::fromLatin1(extension)).label, QString::fromLatin1(label)) << extension;
}
