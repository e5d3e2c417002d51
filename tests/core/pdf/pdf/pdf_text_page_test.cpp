// The text page of a PDF page: reading order, generated spaces and line breaks, fake bold, invisible text,
// ligatures, ink boxes and fonts, on a hand-written page with embedded fonts.

#include "tests/core/pdf/pdf/pdf_samples.h"
#include "tests/core/pdf/pdf/pdf_support.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

using testing::readFixture;

const PdfTextPage& samplePage()
{
    static const PdfTextPage page =
        readFixture(testing::textSample(), [](const PdfDocument& doc) { return doc.textPage(0); });
    return page;
}

// The first character of `unit` drawn (not generated) on the page after `from`.
const PdfChar& drawn(char16_t unit, int from = 0)
{
    const auto& chars = samplePage().chars;
    for (size_t i = static_cast<size_t>(from); i < chars.size(); ++i)
        if (chars[i].unicode == unit && !chars[i].generated)
            return chars[i];
    throw std::runtime_error("character not on the page");
}

TEST(PdfTextPage, ReadsLinesInOrderWithGeneratedSpacesAndBreaks)
{
    // The right-hand word comes first in the content; kerning of 0.4 em is a word gap, a tight pair none; the
    // line drawn twice for bold reads once; invisible text counts; the ligature gives its letters.
    EXPECT_EQ(samplePage().text(),
              QStringLiteral("gauche droite\r\nGras italique\r\nMot suivant\r\nAVA\r\ndouble\r\ncache\r\nfin\r\n"
                             "d:.a b"));
    const auto& chars = samplePage().chars;
    for (size_t i = 0; i < chars.size(); ++i) {
        EXPECT_EQ(chars[i].index, static_cast<int>(i));
        const bool generated = chars[i].generated;
        if (chars[i].unicode == u'\r' || chars[i].unicode == u'\n') {
            EXPECT_TRUE(generated) << i;
        }
        if (generated) {
            EXPECT_FALSE(chars[i].font) << i;
        }
    }
    // The space of "a b" is drawn, the others generated.
    EXPECT_FALSE(chars.back().generated);
    EXPECT_TRUE(chars[6].generated);
}

TEST(PdfTextPage, LineBreaksStandExactlyBetweenBaselines)
{
    const auto& chars = samplePage().chars;
    const PdfChar* previous = nullptr;
    bool broke = false;
    for (const PdfChar& c : chars) {
        if (c.generated) {
            broke = broke || c.unicode == u'\n';
            continue;
        }
        if (previous) {
            EXPECT_EQ(broke, previous->origin.y != c.origin.y) << char(previous->unicode) << " " << char(c.unicode);
        }
        previous = &c;
        broke = false;
    }
}

TEST(PdfTextPage, BoxesAreInkBoxes)
{
    const int last = static_cast<int>(samplePage().chars.size()) - 8;
    const PdfChar& d = drawn(u'd', last);
    const PdfChar& colon = drawn(u':', last);
    const PdfChar& dot = drawn(u'.', last);
    // Short marks are short: ":" under the "small" share (0.8) of a tall letter, "." under half of ":".
    EXPECT_LT(colon.box.height(), d.box.height() * 0.7);
    EXPECT_LT(dot.box.height(), colon.box.height() / 2);
    EXPECT_GT(dot.box.height(), 0);
    // A glyph without ink: size/1000 high on its baseline, as wide as its advance.
    const PdfChar& space = samplePage().chars.back().unicode == u'b' ? samplePage().chars[samplePage().chars.size() - 2]
                                                                     : samplePage().chars.back();
    EXPECT_EQ(space.unicode, u' ');
    EXPECT_NEAR(space.box.height(), 12.0 / 1000, 1e-6);
    EXPECT_NEAR(space.box.bottom, 560, 1e-4);
    EXPECT_GT(space.box.width(), 3);
    // Every box on its baseline's side: ink of "d" from the baseline up, origin at the pen.
    EXPECT_NEAR(d.origin.x, 72, 1e-4);
    EXPECT_NEAR(d.origin.y, 560, 1e-4);
    EXPECT_GT(d.box.top, 568);
    // The ligature's letters share its box.
    const PdfChar& f = drawn(u'f');
    const PdfChar& i = samplePage().chars[static_cast<size_t>(f.index + 1)];
    EXPECT_EQ(i.unicode, u'i');
    EXPECT_EQ(f.box, i.box);
    EXPECT_LT(drawn(u'n', f.index).box.left, f.box.right + 3);
}

TEST(PdfTextPage, CharactersCarryTheirFont)
{
    struct Expected {
        char16_t unit;
        const char* baseFont;
        double size;
        int weight;
        int flags;
    };
    const Expected table[] = {
        // The full /BaseFont, longer than MuPDF's own font names; /StemV 80 × 5.
        {u'g', "ABCDEF+LaSorelSansRegularWithAVeryLongBaseFontName", 12, 400, 32},
        // /StemV 165 × 4 + 140.
        {u'G', "LaSorelSans-Bold", 18, 800, 32},
        // No /StemV; a negative /ItalicAngle adds 0x40 to /Flags 34; the slant leaves the size at 9.
        {u'q', "LaSorelSerif-Italic", 9, 0, 34 | 0x40},
        {u'f', "LaSorelSansLigatures", 12, 400, 32},
    };
    for (const Expected& e : table) {
        const PdfChar& c = drawn(e.unit);
        ASSERT_TRUE(c.font) << char(e.unit);
        EXPECT_EQ(c.font->baseFont, QString::fromLatin1(e.baseFont)) << char(e.unit);
        EXPECT_NEAR(c.fontSize, e.size, 1e-3) << char(e.unit);
        EXPECT_EQ(c.font->weight, e.weight) << char(e.unit);
        EXPECT_EQ(c.font->flags, e.flags) << char(e.unit);
    }
    // Characters of one font share one value.
    EXPECT_EQ(drawn(u'g').font, drawn(u'M').font);
}

} // namespace
} // namespace sorel
