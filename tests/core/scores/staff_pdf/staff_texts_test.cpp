// Text of drawn staff scores: lyric rows given verse by verse to the notes above them, header rows read into the
// title, composer and tempo, and credits under the music of the last page.
#include "tests/core/scores/staff_pdf/staff_pdf_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using testing::StaffLyric;
using testing::StaffNote;
using testing::StaffScore;
using testing::StaffText;

// The top line of the first staff of the first page, as the fixture draws it.
constexpr double firstTop = 841.89 - 80;

// The four notes have different positions and rising places in the measure, so sorting by x gives
// back the order in which they are listed here.
StaffScore fourQuarters(int measures = 1)
{
    const std::vector<StaffNote> four{{.position = 4, .at = 0.1}, {.position = 5, .at = 0.35},
                                      {.position = 6, .at = 0.6}, {.position = 3, .at = 0.85}};
    StaffScore score;
    // A measure holds one list of notes for each staff; the braces around four make it a measure
    // of a single staff.
    score.measures.assign(size_t(measures), {four});
    return score;
}

// The lyrics of the events of the first measure in order, "verse:text" joined by spaces, one string per note.
std::vector<std::string> lyricsOf(const detail::Engraving& engraving)
{
    // The pointers lead into engraving.events and are used only while the engraving is alive, so
    // nothing is copied for the sort.
    std::vector<const detail::Event*> notes;
    for (const detail::Event& e : engraving.events)
        if (!e.rest && e.measure == 0)
            notes.push_back(&e);
    // Sorting by x makes the result independent of the order in which the events were stored.
    std::sort(notes.begin(), notes.end(), [](const auto* a, const auto* b) { return a->x < b->x; });
    std::vector<std::string> out;
    for (const detail::Event* e : notes) {
        std::string line;
        // A note with two verses gives "1:a 2:e". A note without lyrics gives an empty string and
        // keeps its place, so a missing syllable shows up at the right index.
        for (const auto& [verse, text] : e->lyrics)
            line += (line.empty() ? "" : " ") + std::to_string(verse) + ":" + text.toStdString();
        out.push_back(line);
    }
    return out;
}

std::vector<StaffLyric> row(std::vector<QByteArray> syllables, double below)
{
    std::vector<StaffLyric> out;
    // The index in the list is the index of the note. An empty syllable draws nothing but still
    // uses up its note, so {"a", "", "c"} lands on notes 0 and 2.
    for (size_t i = 0; i < syllables.size(); ++i)
        if (!syllables[i].isEmpty())
            out.push_back({.note = int(i), .text = syllables[i], .below = below});
    return out;
}

// A header row of `text` at baseline y, starting at x, characters 6 points wide and `height` high, 1 point apart.
std::vector<detail::Char> charsOf(const QString& text, double x, double y, double height = 10)
{
    std::vector<detail::Char> chars;
    for (QChar c : text) {
        // The baseline is the bottom of the box, so row height and letter height are the same
        // number here. A blank in the text gets a box like any letter.
        chars.push_back({.unicode = c.unicode(), .left = x, .right = x + 6, .bottom = y, .top = y + height,
                         .originX = x, .originY = y});
        x += 7;
    }
    return chars;
}

TEST(StaffTextsTest, LyricRowsBecomeVersesOfTheNotesAbove)
{
    // Each inner list of rows is one printed line, and lyrics has one string per note. A printed
    // number or "Ref." is removed from the syllable: "2.e" becomes verse 2 with the text "e", and
    // "Ref.e" after one row also becomes verse 2. Unnumbered rows count up from 1. Both a hyphen
    // and an extender end up as a "-" after the syllable, so "a __" gives "a-".
    const struct {
        const char* name;
        std::vector<std::vector<QByteArray>> rows;
        std::vector<std::string> lyrics;
        double first = 12; // baseline of the first row under the staff
    } cases[] = {
        {"a refrain row takes the next count", {{"a", "b", "c", "d"}, {"Ref.e", "f", "g", "h"}},
         {"1:a 2:e", "1:b 2:f", "1:c 2:g", "1:d 2:h"}},
        {"a lyric line five spaces under the last staff of the last page", {{"a", "b", "c", "d"}},
         {"1:a", "1:b", "1:c", "1:d"}, 35},
        {"three rows without numbers",
         {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}},
         {"1:a 2:e 3:i", "1:b 2:f 3:j", "1:c 2:g 3:k", "1:d 2:h 3:l"}},
        {"numbers on the later rows only, one against its first word",
         {{"a", "b", "c", "d"}, {"2.e", "f", "g", "h"}, {"3.i", "j", "k", "l"}},
         {"1:a 2:e 3:i", "1:b 2:f 3:j", "1:c 2:g 3:k", "1:d 2:h 3:l"}},
        {"a verse number against the first word; syllables left over are dropped",
         {{"1.Glo", "ri", "a", "in", "ex", "cel"}},
         {"1:Glo", "1:ri", "1:a", "1:in"}},
        {"hyphen glyphs between syllables and an extender",
         {{"Glo -", "ri -", "a __", "Deo"}},
         {"1:Glo-", "1:ri-", "1:a-", "1:Deo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaffScore score = fourQuarters();
        // Rows stand 11 points apart, so with the default first baseline of 12 they lie 12, 23 and
        // 34 points under the staff.
        for (size_t r = 0; r < c.rows.size(); ++r) {
            std::vector<QByteArray> syllables = c.rows[r];
            // Syllables past the four notes stand further right, under nothing.
            const auto drawn = row(std::vector(syllables.begin(), syllables.begin() + std::min<size_t>(4, syllables.size())),
                                   c.first + 11 * double(r));
            score.lyrics.insert(score.lyrics.end(), drawn.begin(), drawn.end());
            // Starts at the fifth syllable, at x 530, and goes on in steps of 20. The height is
            // the staff's 28 points plus 12 below the top line, the baseline of a first row, so
            // the extra syllables read as part of that row.
            for (size_t extra = 4; extra < syllables.size(); ++extra)
                score.texts.push_back({.text = syllables[extra], .x = 450 + 20 * double(extra), .y = firstTop - 28 - 12,
                                       .size = 9});
        }
        const auto engraving = testing::built(testing::drawnPages(score));
        EXPECT_EQ(lyricsOf(*engraving), c.lyrics);
    }
}

TEST(StaffTextsTest, LyricsOfALowerStaffGoToItsLowerVoice)
{
    // Both voices of the lower staff stand at the same four places, so x alone cannot tell which
    // of them a syllable belongs to.
    std::vector<StaffNote> upper, lower;
    for (const double x : {0.1, 0.35, 0.6, 0.85}) {
        upper.push_back({.position = 4, .stem = 1, .at = x});
        lower.push_back({.position = 6, .stem = 1, .at = x});
    }
    // Appended after the four notes with stem 1, so these have the indices 4 to 7 in the lower
    // staff.
    for (const double x : {0.1, 0.35, 0.6, 0.85})
        lower.push_back({.position = 1, .stem = -1, .at = x});
    StaffScore score{.staves = 2, .measures = {{upper, lower}}};
    for (int n = 0; n < 4; ++n) {
        score.lyrics.push_back({.staff = 0, .note = n, .text = "up", .below = 14});
        // The offset of 4 skips the notes with stem 1 and names those with stem -1.
        score.lyrics.push_back({.staff = 1, .note = n + 4, .text = "lo", .below = 16});
    }
    const auto engraving = testing::built(testing::drawnPages(score));
    std::map<std::pair<int, int>, int> sung; // syllables by staff and voice
    for (const detail::Event& e : engraving->events)
        if (!e.lyrics.empty())
            ++sung[{e.staff, e.voice}];
    // Comparing the whole map also rules out strays: a syllable given to voice 0 of the lower
    // staff would add a key and fail the test.
    EXPECT_EQ(sung, (std::map<std::pair<int, int>, int>{{{0, 0}, 4}, {{1, 1}, 4}}));
}

TEST(StaffTextsTest, DrawnHyphensAndPagesWithoutMusic)
{
    StaffScore score = fourQuarters();
    score.lyrics = row({"Glo", "ri", "a", "men"}, 12);
    std::vector<detail::Page> pages = testing::drawnPages(score);
    // The code below indexes the first page and changes it, so it must exist and be the only one.
    ASSERT_EQ(pages.size(), 1u);
    // A short line on the baseline between "Glo" and "ri".
    const auto charOf = [&](int unicode) {
        // Takes the first match and reads it without a check, so the character has to be on the
        // page. "o" and "r" each occur once in the syllables, which makes the match certain.
        return *std::find_if(pages[0].chars.begin(), pages[0].chars.end(),
                             [&](const detail::Char& c) { return c.unicode == unicode; });
    };
    const detail::Char o = charOf('o'), r = charOf('r');
    const double middle = (o.right + r.left) / 2;
    // The stroke is 5 points long, centred in the space between the two syllables and 2 points
    // above their baseline. It must turn "Glo" into "Glo-" and leave the other syllables alone.
    pages[0].lines.push_back({.x0 = middle - 2.5, .x1 = middle + 2.5, .y0 = o.originY + 2, .y1 = o.originY + 2,
                              .thickness = 0.5});
    // A page of printed verses after the music: only header rows.
    detail::Page verses;
    // The page gets a width and characters but no lines, so no staff can be found on it.
    verses.width = pages[0].width;
    verses.chars = charsOf(u"Psaume"_s, 100, 700);
    pages.push_back(verses);
    const auto engraving = testing::built(std::move(pages));
    EXPECT_EQ(lyricsOf(*engraving), (std::vector<std::string>{"1:Glo-", "1:ri", "1:a", "1:men"}));
    ASSERT_EQ(engraving->headerRows.size(), 1u);
    EXPECT_EQ(detail::rowText(engraving->headerRows.front()), u"Psaume"_s);
    // The row must be sorted as a header only and not appear a second time among the texts under
    // the music.
    EXPECT_TRUE(engraving->textRows.empty());
}

TEST(StaffTextsTest, HeaderRowsGiveTitleComposerAndTempo)
{
    StaffScore score = fourQuarters();
    // Only the size and place of each text tell what it is. The largest is the title, the one at
    // the right the composer, and the one starting with "Texte:" the lyricist, prefix kept. "G7
    // Am" shares its height with the tempo and must show up in none of the fields. The last text
    // lies five spaces of 7 under the staff and belongs to the credits.
    score.texts = {{.text = "Grand Titre", .x = 220, .y = firstTop + 70, .size = 16},
                   {.text = "Sous-titre", .x = 260, .y = firstTop + 58, .size = 10},
                   {.text = "J. Dupont", .x = 400, .y = firstTop + 45, .size = 10},
                   {.text = "Texte: A. Martin", .x = 50, .y = firstTop + 90, .size = 10},
                   {.text = "= 96", .x = 60, .y = firstTop + 20, .size = 10},
                   {.text = "G7 Am", .x = 200, .y = firstTop + 20, .size = 10},
                   {.text = "Droits reserves", .x = 60, .y = firstTop - 28 - 5 * 7, .size = 8}};
    // Kept in a variable of its own because the tempo is read from the engraving after build has
    // returned the score.
    detail::Engraving engraving(testing::drawnPages(score));
    const StaffPdfScore read = engraving.build();
    EXPECT_EQ(read.title, u"Grand Titre"_s);
    EXPECT_EQ(read.subtitle, u"Sous-titre"_s);
    EXPECT_EQ(read.composer, u"J. Dupont"_s);
    EXPECT_EQ(read.lyricist, u"Texte: A. Martin"_s);
    EXPECT_EQ(read.text, u"Droits reserves"_s);
    ASSERT_TRUE(engraving.tempo);
    EXPECT_EQ(*engraving.tempo, 96);
    // A whole tempo is written without decimals.
    EXPECT_TRUE(read.xml.contains(u"<sound tempo=\"96\"/>"_s));
    EXPECT_TRUE(read.xml.contains(u"<work-title>Grand Titre</work-title>"_s));
    EXPECT_TRUE(read.xml.contains(u"<creator type=\"composer\">J. Dupont</creator>"_s));
}

TEST(StaffTextsTest, RowTextSpacesByLetterHeight)
{
    // Capitals 10 points high: a gap of 1 point joins, one of 4 points separates.
    const auto at = [](int unicode, double left) {
        // Only the code and the box are set; the origin keeps its default, so spacing has to come
        // from the boxes.
        return detail::Char{.unicode = unicode, .left = left, .right = left + 6, .bottom = 0, .top = 10};
    };
    // A ends at 6 and B starts at 7, a gap of 1. B ends at 13 and C starts at 17, a gap of 4.
    const detail::Char a = at('A', 0), b = at('B', 7), c = at('C', 17), note = at(0xE0A4, 30), d = at('D', 37);
    // The characters are passed out of order to show that the row is read by position from left to
    // right.
    EXPECT_EQ(detail::rowText({&c, &a, &b}), u"AB C"_s);
    // A music glyph is left out, its gap still counted.
    EXPECT_EQ(detail::rowText({&a, &note, &d}), u"A D"_s);
    EXPECT_DOUBLE_EQ(detail::letterHeight({&a, &b}), 10);
}

TEST(StaffTextsTest, TempoFromTheNoteGlyphBeforeTheNumber)
{
    // The tempo is counted in quarters: an eighth at 96 gives 48, a half gives 192, and a dot adds
    // half, so 60 becomes 90 and 75 becomes 112.5. Of "=1200" the first three digits count. "=5"
    // is no tempo by itself, and with "=80" in the row below the search goes on to that one.
    constexpr int quarter = 0xE1D5, eighth = 0xE1D7, half = 0xE1D3, dot = 0xE1E7;
    const struct {
        std::vector<int> glyphs;
        std::vector<QString> rows;
        std::optional<double> tempo;
    } cases[] = {{{quarter}, {u"=96"_s}, 96},       {{eighth}, {u"=96"_s}, 48},    {{half}, {u"=96"_s}, 192},
                 {{quarter, dot}, {u"=60"_s}, 90},  {{quarter, dot}, {u"=75"_s}, 112.5},
                 {{quarter}, {u"=1200"_s}, 120},   {{quarter}, {u"=5"_s, u"=80"_s}, 80}, {{quarter}, {u"=5"_s}, {}}};
    for (const auto& c : cases) {
        detail::Page page;
        page.width = 595;
        // Remembers where the text of each row begins, past its note glyphs. Indices are used
        // because page.chars may move as it grows and the engraving later holds its own copy.
        std::vector<size_t> starts;
        for (size_t r = 0; r < c.rows.size(); ++r) {
            const double y = 800 - 20 * double(r);
            for (size_t g = 0; g < c.glyphs.size(); ++g)
                page.chars.push_back({.unicode = c.glyphs[g], .left = 40 + 8 * double(g), .right = 46 + 8 * double(g),
                                      .bottom = y, .top = y + 10, .originY = y});
            starts.push_back(page.chars.size());
            const std::vector<detail::Char> text = charsOf(c.rows[r], 60, y);
            page.chars.insert(page.chars.end(), text.begin(), text.end());
        }
        detail::Engraving engraving({page});
        const auto& chars = engraving.pages.front().chars;
        for (size_t r = 0; r < c.rows.size(); ++r) {
            detail::TextRow row;
            // The row gets the text only. The note glyphs stay on the page, left of the row at the
            // same height, and headerTempo has to find them there.
            for (size_t i = starts[r]; i < starts[r] + size_t(c.rows[r].size()); ++i)
                row.push_back(&chars[i]);
            engraving.headerRows.push_back(row);
        }
        EXPECT_EQ(engraving.headerTempo(), c.tempo) << c.rows.back().toStdString();
        // A tempo row is never a title, however large.
        EXPECT_EQ(engraving.title(), QString());
    }
}

TEST(StaffTextsTest, TitleIsTheTallestRowAndTheUpperOnATie)
{
    detail::Page page;
    page.width = 600;
    const auto add = [&](const QString& text, double x, double y, double height) {
        const std::vector<detail::Char> chars = charsOf(text, x, y, height);
        page.chars.insert(page.chars.end(), chars.begin(), chars.end());
    };
    // This row is the highest and longest and spans 234 to 366, centred exactly on the 600 point
    // page. It still loses the title to the taller rows of 14 points.
    add(u"LONGUE LIGNE DE DIX"_s, 234, 820, 10);
    add(u"GRAND"_s, 250, 800, 14);
    // As tall as the row above it, so only the height on the page can decide between the two.
    add(u"AUTRE"_s, 250, 780, 14);
    detail::Engraving engraving({page});
    const auto& chars = engraving.pages.front().chars;
    detail::TextRow rows[3];
    for (size_t i = 0; i < chars.size(); ++i)
        rows[chars[i].originY == 820 ? 0 : chars[i].originY == 800 ? 1 : 2].push_back(&chars[i]);
    // The rows are handed over from the top down, the order in which the subtitle is expected to
    // join them.
    engraving.headerRows.assign(std::begin(rows), std::end(rows));
    EXPECT_EQ(engraving.title(), u"GRAND"_s);
    // Both centred rows other than the title are subtitles.
    EXPECT_EQ(engraving.subtitle(), u"LONGUE LIGNE DE DIX · AUTRE"_s);
}

} // namespace
} // namespace sorel
