// Cutting songs into slides and building what the song layer projects: line ranges, labels and end markers,
// keys, styled against unstyled blocks, the song label, the selection and the plain text.
#include "core/controllers/songbooks/song_slides.h"
#include "core/app/translations.h"
#include "core/models/markup/markup.h"
#include "core/models/songbooks/video_psalm.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A book "B" holding one song "G" with these blocks, in stored order (or the given play order).
struct SlideSong {
    Songbook book;
    // The reference points into the book held here, so it must not outlive the SlideSong.
    Song& song() { return book.song(0); }

    // The Guid source returns "G" whatever is asked, which is why the keys expected below begin
    // with "B:G:".
    explicit SlideSong(const QStringList& blocks, const QString& title = u"Grâce infinie"_s,
                       const std::vector<SequenceItem>& order = {})
        : book(Songbook::create(u"Recueil"_s, {}, [] { return u"G"_s; }))
    {
        SongContent content;
        content.title = title;
        content.number = 12;
        int n = 0;
        for (const QString& text : blocks)
            content.verses.push_back({VerseTag::verse, ++n, text});
        content.sequence = order;
        book.addSongFrom(content);
    }
};

struct SlideRow {
    const char* name;
    QStringList blocks;
    // Zero keeps each block whole; a positive value is the most counted lines one slide may hold.
    int lines;
    bool fixedMode;
    // key suffix after "B:G:", free, fixed, text
    std::vector<std::array<QString, 4>> slides;
};

// Joins the three plain forms so that one comparison covers them all and a failure prints them
// together.
QString slideRow(const SongSlide& slide) { return slide.free + u'|' + slide.fixed + u'|' + slide.text; }

} // namespace

TEST(SongSlides, LineRangesJoinLabelsAndEndMarkers)
{
    struct Case {
        const char* name;
        QString text;
        QStringList lines; // the text of each range
    };
    // Blank lines are skipped. A verse number or a heading is held until a sung line follows and
    // joins it; with nothing after it, it becomes a range of its own. An end marker joins the
    // range before it, unless there is none or only a label is waiting, in which case it counts as
    // a line.
    const Case cases[] = {
        {"blank lines never count", u"un\n\n  \ndeux\n"_s, {u"un"_s, u"deux"_s}},
        {"verse number joins its line", u"1.\nGloire à Dieu\nPaix"_s, {u"1.\nGloire à Dieu"_s, u"Paix"_s}},
        {"label lines accumulate", u"3)\nRefrain :\nLouez"_s, {u"3)\nRefrain :\nLouez"_s}},
        {"trailing heading stands alone", u"Louez\nRefrain :"_s, {u"Louez"_s, u"Refrain :"_s}},
        {"end marker joins the line before", u"Amen\n- FIN -"_s, {u"Amen\n- FIN -"_s}},
        {"end marker variants", u"a\n(fin)\nb\n[Fin]\nc\nfin !\nd\n— FIN —"_s,
         {u"a\n(fin)"_s, u"b\n[Fin]"_s, u"c\nfin !"_s, u"d\n— FIN —"_s}},
        {"end marker first is a line", u"Fin\nsuite"_s, {u"Fin"_s, u"suite"_s}},
        {"end marker after a label is a line", u"2.\nFin"_s, {u"2.\nFin"_s}},
        {"a word holding fin is a line", u"a\nfinale"_s, {u"a"_s, u"finale"_s}},
        {"nothing", u" \n\n"_s, {}},
    };
    for (const Case& c : cases) {
        QStringList got;
        // Ranges are offsets into the original text with the end excluded, so a joined label keeps
        // its line break: "1.\nGloire à Dieu" is the range 0 to 16.
        for (const SongLineRange& range : songLinesOf(c.text))
            got << c.text.mid(range.start, range.end - range.start);
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(SongSlides, BlocksSplitIntoSlidesWithTheirKeysAndForms)
{
    // Five counted lines around one blank line. At two lines per slide they fall 2, 2 and 1, and
    // since this text is block 1 the keys end in "1", "1.1" and "1.2": the first slide of a block
    // carries no part number.
    const QString five = u"un\ndeux\n\ntrois\nquatre\ncinq"_s;
    // The free form keeps the inner spaces, blank lines and breaks of the block. The fixed form
    // has one row per counted line, with spaces collapsed and labels or end markers put on the row
    // of their line. The text follows the fixed form in fixed mode and the free form otherwise.
    // With whole blocks the fixed form is empty, so the text is the free form even in fixed mode.
    const std::vector<SlideRow> rows = {
        {"whole blocks in play order", {u"Premier  bloc\nsuite"_s, u"Second"_s}, 0, true,
         {{u"0"_s, u"Premier  bloc\nsuite"_s, {}, u"Premier  bloc\nsuite"_s}, {u"1"_s, u"Second"_s, {}, u"Second"_s}}},
        {"two lines per slide over five lines", {u"avant"_s, five}, 2, false,
         {{u"0"_s, u"avant"_s, u"avant"_s, u"avant"_s},
          {u"1"_s, u"un\ndeux"_s, u"un\ndeux"_s, u"un\ndeux"_s},
          {u"1.1"_s, u"trois\nquatre"_s, u"trois\nquatre"_s, u"trois\nquatre"_s},
          {u"1.2"_s, u"cinq"_s, u"cinq"_s, u"cinq"_s}}},
        {"blank line stays in free", {u"un\n\n  deux   mots "_s}, 2, true,
         {{u"0"_s, u"un\n\n  deux   mots"_s, u"un\ndeux mots"_s, u"un\ndeux mots"_s}}},
        {"label joins its line", {u"1.\nGloire à Dieu\nPaix sur la terre"_s}, 2, true,
         {{u"0"_s, u"1.\nGloire à Dieu\nPaix sur la terre"_s, u"1. Gloire à Dieu\nPaix sur la terre"_s,
           u"1. Gloire à Dieu\nPaix sur la terre"_s}}},
        {"end marker never opens a slide", {u"a\nb\nc\nFin"_s}, 2, false,
         {{u"0"_s, u"a\nb"_s, u"a\nb"_s, u"a\nb"_s}, {u"0.1"_s, u"c\nFin"_s, u"c Fin"_s, u"c\nFin"_s}}},
        {"a block of only Fin", {u"Fin"_s}, 2, true, {{u"0"_s, u"Fin"_s, u"Fin"_s, u"Fin"_s}}},
        {"a blank block", {u"  "_s}, 2, true, {{u"0"_s, QString(), QString(), QString()}}},
    };
    for (const SlideRow& row : rows) {
        SCOPED_TRACE(row.name);
        SlideSong song(row.blocks);
        const std::vector<SongSlide> slides = songSlides(song.song(), row.lines, row.fixedMode);
        // Has to stop the test on a mismatch, because the loop below indexes the expected slides
        // with the same i.
        ASSERT_EQ(slides.size(), row.slides.size());
        for (size_t i = 0; i < slides.size(); ++i) {
            EXPECT_EQ(songSlideKey(u"B"_s, song.song(), slides[i]), u"B:G:"_s + row.slides[i][0]);
            EXPECT_EQ(slideRow(slides[i]), row.slides[i][1] + u'|' + row.slides[i][2] + u'|' + row.slides[i][3]);
            EXPECT_EQ(slides[i].styled, (SongSlideForms{slides[i].fixed, slides[i].free, slides[i].text}))
                << "an unstyled block's styled forms are its plain forms";
        }
    }
}

// Checks which fields reach the projection for each way of cutting, since the later switch between
// forms has nothing but these fields to work from.
TEST(SongSlides, ContentCarriesFieldsOnlyForFixedForms)
{
    // Shared by the cases, so each one must set both the line count and the mode before use.
    ProjectionSettings settings;
    struct Case {
        const char* name;
        int lines;
        bool fixedMode;
        QStringList fieldNames;
        QString bandText;
    };
    // The count decides the fields: with 0 neither texteFixe nor texteLibre is present, even
    // though the mode is on, and the band keeps its indented second line. With a count of 2 both
    // are there, and "lignes" is added only when the fixed mode is on as well.
    const Case cases[] = {
        {"whole blocks", 0, true, {u"numero"_s, u"recueil"_s, u"titre"_s}, u"un\n deux"_s},
        {"block within the count", 2, false, {u"numero"_s, u"recueil"_s, u"texteFixe"_s, u"texteLibre"_s, u"titre"_s},
         u"un\n deux"_s},
        {"fixed-lines mode", 2, true,
         {u"lignes"_s, u"numero"_s, u"recueil"_s, u"texteFixe"_s, u"texteLibre"_s, u"titre"_s}, u"un\ndeux"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlideSong song({u"un\n deux"_s});
        settings.songSentences = c.lines;
        settings.songLines = c.fixedMode;
        // The slides are cut from the settings, while the mode is also passed on its own; the two
        // have to agree, so both come from the same case.
        const auto content = songSlide(song.song(), 12, u"B"_s, songSlidesOf(song.song(), settings), 0, c.fixedMode);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->fields.keys(), c.fieldNames);
        EXPECT_EQ(content->layer, ProjectionLayer::cantiques);
        EXPECT_EQ(content->title, u"12. Grâce infinie"_s);
        EXPECT_EQ(content->scene, u"B:G"_s);
        EXPECT_EQ(content->fields.value(u"recueil"_s), u"B"_s);
        ASSERT_EQ(content->bands.size(), 1);
        EXPECT_EQ(content->bands[0].text, c.bandText);
        EXPECT_FALSE(content->bands[0].styled);
        // Whole blocks carry no second form, so switching there and back is only tried when the
        // field exists.
        if (c.fieldNames.contains(u"texteFixe"_s)) {
            EXPECT_EQ(content->fields.value(u"texteFixe"_s), u"un\ndeux"_s);
            // Projection control switches between the forms with these fields alone.
            EXPECT_EQ(content->withFixedLines(!c.fixedMode).withFixedLines(c.fixedMode).bands[0].text, c.bandText);
        }
    }
    SlideSong empty({});
    EXPECT_TRUE(songSlides(empty.song(), 2, false).empty()) << "a song without blocks has no slides";
    // Index 0 of an empty slide list gives no content instead of reading past the end.
    EXPECT_FALSE(songSlide(empty.song(), 1, u"B"_s, {}, 0, false));
}

TEST(SongSlides, SongWithoutGuidKeepsAnEmptyPart)
{
    // Decoded from file bytes because a SlideSong would give the song the Guid "G". The empty
    // "Text" also covers the untitled case.
    Songbook book = Songbook::checked(
        VideoPsalm::decodeBytes(R"({"Songs":[{"ID":1,"Text":"","Verses":[{"ID":1,"Text":"a"},{"ID":2,"Text":"b"}]}]})"));
    const std::vector<SongSlide> slides = songSlides(book.song(0), 0, false);
    ASSERT_EQ(slides.size(), 2u);
    // The empty Guid keeps its place between the colons, so the key still has three parts.
    EXPECT_EQ(songSlideKey(u"B"_s, book.song(0), slides[0]), u"B::0"_s);
    EXPECT_EQ(songSlideKey(u"B"_s, book.song(0), slides[1]), u"B::1"_s);
    // The number 0 adds no prefix: the title is "(sans titre)" and not "0. (sans titre)".
    const auto content = songSlide(book.song(0), 0, u"B"_s, slides, 1, false);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->scene, u"B:"_s);
    EXPECT_EQ(content->title, u"(sans titre)"_s);
}

TEST(SongSlides, OnlyProjectedStylesMakeABandStyled)
{
    struct Case {
        const char* name;
        QString block;
        bool styled;
        QString bandText;
        QString fixedField;
    };
    // Colour, size and font tags are removed and do not make a band styled; bold and italic do. In
    // the second case the outer spaces go in both forms, while the double space inside survives in
    // the free form and collapses in the fixed one.
    const Case cases[] = {
        {"colour, size and font only", u"<c#FF0000>un</c>\n<s1500><fArial>deux</f></s>"_s, false, u"un\ndeux"_s,
         u"un\ndeux"_s},
        {"bold words", u"  <b>un</b>  mot\n<i>deux</i> "_s, true, u"<b>un</b>  mot\n<i>deux</i>"_s,
         u"<b>un</b> mot\n<i>deux</i>"_s},
        {"bold colour keeps only bold", u"<b><c#00FF00>vert</c></b>\nfin de ligne"_s, true,
         u"<b>vert</b>\nfin de ligne"_s, u"<b>vert</b>\nfin de ligne"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlideSong song({c.block});
        // Each block has two lines, so at two lines per slide it gives exactly one slide, in free
        // mode.
        const auto slides = songSlides(song.song(), 2, false);
        ASSERT_EQ(slides.size(), 1u);
        const auto content = songSlide(song.song(), 12, u"B"_s, slides, 0, false);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->bands[0].styled, c.styled);
        EXPECT_EQ(content->bands[0].text, c.bandText);
        EXPECT_EQ(content->fields.value(u"texteLibre"_s), c.bandText);
        EXPECT_EQ(content->fields.value(u"texteFixe"_s), c.fixedField);
        // Holds for plain bands too: with no tags left, stripping changes nothing.
        EXPECT_EQ(stripMarkup(content->bands[0].text), slides[0].text);
    }
}

// Random lyrics with random styles: whatever the splitting, no line is lost or repeated, no slide holds more
// counted lines than asked, the markup forms read back as the plain forms and keys never repeat.
TEST(SongSlides, RandomLyricsKeepEveryLineOnce)
{
    // A fixed seed makes the rounds the same on every run, so the round and lyrics in the trace
    // are enough to repeat a failure.
    QRandomGenerator random(20261215);
    // Besides plain words the list has a verse number, a heading, an end marker and two blanks, so
    // random lines also run into the joining rules and the skipping of blank lines.
    const QStringList words{u"Gloire"_s, u"à"_s, u"Dieu"_s, u"paix"_s, u"1."_s, u"Refrain :"_s, u"Fin"_s,
                            u"cœur"_s, u"  "_s, u"\t"_s};
    const std::pair<QString, QString> tags[] = {{u"<b>"_s, u"</b>"_s},          {u"<i>"_s, u"</i>"_s},
                                                {u"<u>"_s, u"</u>"_s},          {u"<sup>"_s, u"</sup>"_s},
                                                {u"<c#FF8000>"_s, u"</c>"_s}, {u"<s1500>"_s, u"</s>"_s}};
    for (int round = 0; round < 200; ++round) {
        QStringList blocks;
        // The upper bound of bounded() is excluded: one to three blocks, each with zero to six
        // lines of one to three words. A block without lines is therefore part of the test.
        for (int b = 0, count = random.bounded(1, 4); b < count; ++b) {
            QStringList lines;
            for (int l = 0, n = random.bounded(0, 7); l < n; ++l) {
                QStringList line;
                for (int w = 0, m = random.bounded(1, 4); w < m; ++w) {
                    QString word = words[random.bounded(int(words.size()))];
                    if (random.bounded(4) == 0) {
                        const auto& [open, close] = tags[random.bounded(int(std::size(tags)))];
                        // Tags open and close around a single word, so the markup stays balanced
                        // and never crosses a line.
                        word = open + word + close;
                    }
                    line << word;
                }
                lines << line.join(u' ');
            }
            // About one block in three is joined with double breaks, which adds blank lines that
            // must not be counted.
            blocks << lines.join(random.bounded(3) == 0 ? u"\n\n"_s : u"\n"_s);
        }
        SlideSong song(blocks);
        for (int perSlide = 0; perSlide <= 3; ++perSlide) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << perSlide << " lines: "
                                            << blocks.join(u" / "_s).toStdString());
            // Even rounds run in fixed mode and odd ones in free mode, each with every line count
            // from 0 to 3.
            const std::vector<SongSlide> slides = songSlides(song.song(), perSlide, round % 2 == 0);
            QSet<QString> keys;
            // Rows gathered from all the slides of a block, in slide order, so a block cut into
            // several slides can be compared as a whole.
            std::map<int, QStringList> rowsByBlock;
            for (const SongSlide& slide : slides) {
                EXPECT_FALSE(keys.contains(songSlideKey(u"B"_s, song.song(), slide)));
                keys.insert(songSlideKey(u"B"_s, song.song(), slide));
                EXPECT_EQ(stripMarkup(slide.styled.free), slide.free);
                EXPECT_EQ(stripMarkup(slide.styled.fixed), slide.fixed);
                EXPECT_EQ(stripMarkup(slide.styled.text), slide.text);
                // A blank block has an empty fixed form, and splitting an empty string would still
                // give one empty row.
                if (perSlide > 0 && !slide.fixed.isEmpty()) {
                    const QStringList rows = slide.fixed.split(u'\n');
                    // Labels and end markers share the row of their line, so the number of rows
                    // equals the number of counted lines.
                    EXPECT_LE(rows.size(), perSlide) << slide.fixed.toStdString();
                    rowsByBlock[slide.pos] << rows;
                }
            }
            // Whole blocks have no fixed rows, so there is nothing to compare.
            if (perSlide == 0)
                continue;
            for (const auto& [pos, rows] : rowsByBlock) {
                // These songs have no play order, so a slide's position is also the index of its
                // stored block. Markup is removed first because the line ranges are taken on plain
                // text.
                const QString plain = stripMarkup(song.song().verses().at(size_t(pos)).text());
                QStringList expected;
                for (const SongLineRange& range : songLinesOf(plain))
                    expected << plain.mid(range.start, range.end - range.start).simplified();
                EXPECT_EQ(rows, expected);
            }
        }
    }
}

TEST(SongSlides, LabelsOfSongs)
{
    struct Case {
        QString number;
        QString title;
        QString label;
    };
    // The number is put in front unless the title already starts with it followed by ".", ")" or "
    // -". "120 ans" begins with the characters 12 but not with the number 12, so it becomes "12.
    // 120 ans". A number such as "1+" must be matched literally.
    const Case cases[] = {
        {u"12"_s, u"12. Grâce infinie"_s, u"12. Grâce infinie"_s},
        {u"12"_s, u"12 - Grâce infinie"_s, u"12 - Grâce infinie"_s},
        {u"12"_s, u"12) Grâce infinie"_s, u"12) Grâce infinie"_s},
        {u"12"_s, u"Grâce infinie"_s, u"12. Grâce infinie"_s},
        {u"12"_s, u"120 ans"_s, u"12. 120 ans"_s},
        {u"1+"_s, u"1+. Plus"_s, u"1+. Plus"_s},
        {u"12"_s, QString(), u"12. (sans titre)"_s},
        {QString(), QString(), u"(sans titre)"_s},
        {QString(), u"Seul"_s, u"Seul"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songLabel(c.number, c.title), c.label) << c.number.toStdString() << " " << c.title.toStdString();
    // An untitled song is named in the interface's language.
    setInterfaceLanguage(u"en"_s);
    EXPECT_EQ(songLabel(u"12"_s, QString()), u"12. (untitled)"_s);
    // The language is set for the whole process, so French is restored for the tests that expect
    // "(sans titre)".
    setInterfaceLanguage(u"fr"_s);
    EXPECT_EQ(songLabel(QString(), QString()), u"(sans titre)"_s);
}

TEST(SongSlides, SelectionCutsIntoTheBlocksItCovers)
{
    // The header has no line break at its end, so a selection running from it into the first block
    // reads "infiniePremier", while one crossing two blocks contains the break that ends the
    // first.
    const QString header = u"12  Grâce infinie"_s;
    const QStringList blocks{u"Premier bloc\nfin du premier\n"_s, u"Second bloc\nsuite\n"_s};
    struct Case {
        const char* name;
        QString selection;
        QString text;
    };
    // The part inside the header is dropped, and parts from different blocks are separated by a
    // blank line. A selection found nowhere comes back trimmed instead of being lost.
    const Case cases[] = {
        {"across two blocks", u"du premier\nSecond"_s, u"du premier\n\nSecond"_s},
        {"inside one block", u"bloc\nfin"_s, u"bloc\nfin"_s},
        {"only in the header", u"Grâce"_s, QString()},
        {"header and a block", u"infiniePremier"_s, u"Premier"_s},
        {"not found", u"  ailleurs "_s, u"ailleurs"_s},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songSelectionText(c.selection, header, blocks), c.text) << c.name;

    SlideSong song({u"a"_s});
    const ProjectedContent selected = songSelectionSlide(song.song(), 12, u"B"_s, u"du premier"_s);
    // The key ends in a word where slide keys have a block index, so a selection cannot share the
    // key of a slide of the same song.
    EXPECT_EQ(selected.key, u"B:G:sélection"_s);
    // No texteFixe or texteLibre: a selection has one form only.
    EXPECT_EQ(selected.fields.keys(), (QStringList{u"numero"_s, u"recueil"_s, u"titre"_s}));
    EXPECT_EQ(selected.bands[0].text, u"du premier"_s);
    EXPECT_FALSE(selected.bands[0].styled);
}

TEST(SongSlides, PlainTextFollowsStoredOrder)
{
    // The play order names the third block, then the first, and leaves out the empty second one.
    SlideSong song({u"<b>Un</b> \n"_s, QString(), u"Trois"_s}, u" Titre "_s,
                   {{VerseTag::verse, 3}, {VerseTag::verse, 1}});
    // The play order is ignored here. Title and blocks are trimmed and stripped of markup, and the
    // empty block still takes its place, hence the four line breaks between "Un" and "Trois".
    EXPECT_EQ(songPlainText(song.song(), 12), u"12. Titre\n\nUn\n\n\n\nTrois"_s);
    const auto slides = songSlides(song.song(), 0, false);
    ASSERT_EQ(slides.size(), 2u) << "the play order holds two blocks";
    EXPECT_EQ(slides[0].free, u"Trois"_s);
}
