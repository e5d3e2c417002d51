// The editor text of a song: composing, parsing, header lines, the block under the caret and the second Enter.
#include "core/models/songbooks/song_text.h"
#include "core/models/songbooks/songbook.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Puts the verses into the smallest book the editor tests need: one song, reached as song(0), so
// each test writes only its verse array. The JSON passes through Songbook::checked before the book
// is built.
std::shared_ptr<Songbook> songTextBook(Json verses)
{
    Json book = {{"Text", "Livre"},
                 {"Songs", Json::array({Json{{"ID", 1}, {"Guid", "g1"}, {"Text", "Chant"}, {"Verses", std::move(verses)}}})}};
    return std::make_shared<Songbook>(Songbook::checked(std::move(book)));
}

} // namespace

// Goes from stored verses to editor text and back. The chorus has ID 0, so its header is the bare
// "Refrain" and it parses back with number 0, while verses 1 and 2 keep their numbers.
TEST(SongTextTest, ComposedSongParsesBackToItsBlocks)
{
    auto book = songTextBook(Json::array({Json{{"ID", 1}, {"Text", "Grâce <b>infinie</b>\nÔ amour"}},
                                          Json{{"ID", 0}, {"Tag", "Chorus"}, {"Text", "Gloire"}},
                                          Json{{"ID", 2}, {"Text", "Encore"}}}));
    const StyledText composed = SongText::composeStyled(book->song(0));
    EXPECT_EQ(composed.text, u"Strophe 1\nGrâce infinie\nÔ amour\n\nRefrain\nGloire\n\nStrophe 2\nEncore"_s);
    // There is one style entry per QString unit, so an index found in the text also indexes the
    // styles. This has to be an ASSERT, because the lines below index styles by text position.
    ASSERT_EQ(composed.styles.size(), composed.text.size());
    EXPECT_TRUE(composed.styles[composed.text.indexOf(u"infinie")].bold);
    EXPECT_FALSE(composed.styles[composed.text.indexOf(u"Grâce")].bold);

    const std::vector<SongTextBlock> blocks = SongText::parse(composed.text);
    ASSERT_EQ(blocks.size(), 3u);
    // The last two values are offsets into the composed text: the header starts at 0 and the
    // lyrics at 10, after the nine characters of "Strophe 1" and its line feed. The blank line
    // before "Refrain" separates the blocks and stays out of the lyrics.
    EXPECT_EQ(blocks[0], (SongTextBlock{VerseTag::verse, 1, u"Grâce infinie\nÔ amour"_s, 0, 10}));
    EXPECT_EQ(blocks[1].tag, VerseTag::chorus);
    EXPECT_EQ(blocks[1].number, 0);
    EXPECT_EQ(blocks[1].text, u"Gloire"_s);
    EXPECT_EQ(blocks[2].number, 2);
    EXPECT_EQ(blocks[2].text, u"Encore"_s);
}

TEST(SongTextTest, HeaderLines)
{
    struct Case {
        QString line;
        std::optional<SequenceItem> header;
    };
    // A header is a known name, in either case and with outer spaces allowed, then optionally a
    // space and one number. Anything more on the line makes it lyrics. A number too large for an
    // int still leaves a header, with number 0.
    const Case cases[] = {
        {u"Refrain"_s, SequenceItem{VerseTag::chorus, 0}},
        {u"  refrain  "_s, SequenceItem{VerseTag::chorus, 0}},
        {u"REFRAIN 2"_s, SequenceItem{VerseTag::chorus, 2}},
        {u"Chorus 2"_s, SequenceItem{VerseTag::chorus, 2}},
        {u"Strophe 10"_s, SequenceItem{VerseTag::verse, 10}},
        {u"pré-refrain"_s, SequenceItem{VerseTag::preChorus, 0}},
        {u"Étiquette 3"_s, SequenceItem{VerseTag::tag, 3}},
        {u"Strophe 99999999999999"_s, SequenceItem{VerseTag::verse, 0}},
        {u"Verse 1"_s, std::nullopt}, // a verse has no alias
        {u"Strophe1"_s, std::nullopt},
        {u"Strophe 1 2"_s, std::nullopt},
        {u"Refrain :"_s, std::nullopt},
        {u"Refrain bis"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SongText::parseHeader(c.line), c.header) << c.line.toStdString();
}

TEST(SongTextTest, ParsingEdgeCases)
{
    EXPECT_TRUE(SongText::parse(QString()).empty());
    EXPECT_TRUE(SongText::parse(u"\n  \n\n"_s).empty());
    // With no blocks there is nothing to point at, so the caret lookup gives -1 whatever the
    // position.
    EXPECT_EQ(SongText::blockAt({}, 3), -1);

    const auto lyricsOnly = SongText::parse(u"Une ligne"_s);
    ASSERT_EQ(lyricsOnly.size(), 1u);
    // Lyrics without a header form a verse numbered 0, whose header offset of -1 marks that no
    // header line exists.
    EXPECT_EQ(lyricsOnly[0], (SongTextBlock{VerseTag::verse, 0, u"Une ligne"_s, -1, 0}));

    const auto headerOnly = SongText::parse(u"Refrain"_s);
    ASSERT_EQ(headerOnly.size(), 1u);
    // The header has no line feed after it, so the empty text starts at the end of the input,
    // offset 7.
    EXPECT_EQ(headerOnly[0], (SongTextBlock{VerseTag::chorus, 0, QString(), 0, 7}));

    // A blank line after the header is kept at the text's start; trailing blank lines are not.
    const auto spaced = SongText::parse(u"Pont 2\n\nParoles\n\n\n"_s);
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_EQ(spaced[0].text, u"\nParoles"_s);
    EXPECT_EQ(spaced[0].number, 2);

    const auto twoHeaders = SongText::parse(u"Refrain\nPont\nLa"_s);
    ASSERT_EQ(twoHeaders.size(), 2u);
    EXPECT_TRUE(twoHeaders[0].text.isEmpty());
    EXPECT_EQ(twoHeaders[1].text, u"La"_s);

    // "Refrain" starts at offset 9. Position 0, in the blank lines before "Avant", already belongs
    // to block 0, and so does position 8, the separator just before the header; position 11,
    // inside the header, gives block 1.
    const auto blocks = SongText::parse(u"\n\nAvant\n\nRefrain\nGloire"_s);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(SongText::blockAt(blocks, 0), 0);
    EXPECT_EQ(SongText::blockAt(blocks, blocks[1].headerOffset + 2), 1);
    EXPECT_EQ(SongText::blockAt(blocks, blocks[1].headerOffset - 1), 0);
}

TEST(SongTextTest, SecondEnterOpensAVerseOnlyAfterLyrics)
{
    struct Case {
        const char* name;
        QString previous;
        QString text;
        int caret;
        std::optional<QString> opened;
    };
    // The previous text tells a second Enter from a paste: a block opens only when the first line
    // feed was already there and the caret's block holds lyrics. In the third case the two line
    // feeds after the caret are removed, so "Refrain" directly follows the new header line.
    const Case cases[] = {
        {"first Enter", u"Strophe 1\nLa"_s, u"Strophe 1\nLa\n"_s, 13, std::nullopt},
        {"second Enter", u"Strophe 1\nLa\n"_s, u"Strophe 1\nLa\n\n"_s, 14, u"Strophe 1\nLa\n\nStrophe\n"_s},
        {"line feeds after the caret go", u"Strophe 1\nLa\n\n\nRefrain"_s, u"Strophe 1\nLa\n\n\n\nRefrain"_s, 14,
         u"Strophe 1\nLa\n\nStrophe\nRefrain"_s},
        {"after a header line", u"Refrain\n"_s, u"Refrain\n\n"_s, 9, std::nullopt},
        {"blank block", u"Strophe 1\n  \n"_s, u"Strophe 1\n  \n\n"_s, 14, std::nullopt},
        {"paste of two line feeds", u"Strophe 1\nLa"_s, u"Strophe 1\nLa\n\n"_s, 14, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = SongText::newBlockOnDoubleEnter(c.previous, c.text, c.caret);
        ASSERT_EQ(result.has_value(), c.opened.has_value()) << c.name;
        if (result) {
            EXPECT_EQ(result->text, *c.opened) << c.name;
            // "Strophe" and its line feed are 8 characters, so the caret lands at the start of the
            // line below the new header, for example from 14 to 22.
            EXPECT_EQ(result->caret, c.caret + 8) << c.name;
        }
    }
}
