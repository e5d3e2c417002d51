// The text page's rules over glyphs given directly: line breaks and what keeps a raised run on its line, spaces
// inside a run, repeated runs within and beyond the window of five, collapsed spaces, narrow runs, code points
// beyond the BMP.

#include "core/services/pdf/pdf_text_layout.h"

#include <gtest/gtest.h>

namespace sorel::detail {
namespace {

// Glyphs of a test font: every letter half an em wide with ink 0.7 em high, a space without ink.
class Glyphs {
public:
    explicit Glyphs(double spaceAdvance = 0.25)
    {
        page.fonts.push_back({std::make_shared<const PdfFont>(PdfFont{QStringLiteral("Test"), 400, 32}),
                              spaceAdvance});
    }

    // `text` from (x, y) at `size`, each glyph `advance` em after the previous plus `gap` em; one span per call.
    Glyphs& run(const std::u32string& text, double x, double y, double size = 12, double gap = 0, double advance = 0.5)
    {
        const int span = spans_++;
        for (char32_t c : text) {
            PdfGlyph g;
            g.gid = static_cast<int>(c);
            g.span = span;
            g.unicode = std::u32string(1, c);
            g.origin = {x, y};
            g.a = size;
            g.d = size;
            g.advance = advance;
            g.hasInk = c != U' ' && advance > 0;
            if (g.hasInk)
                g.ink = {x, y, x + advance * size, y + 0.7 * size};
            page.glyphs.push_back(g);
            x += (advance + gap) * size;
        }
        return *this;
    }

    QString text() const { return layOutText(page).text(); }

    PdfGlyphs page;

private:
    int spans_ = 0;
};

TEST(PdfTextLayout, RulesOverGivenGlyphs)
{
    struct Case {
        const char* name;
        Glyphs glyphs;
        QString text;
    };
    const Case cases[] = {
        {"a raised run within the line's height stays on the line",
         Glyphs().run(U"xy", 100, 500).run(U"2", 112, 505, 7), QStringLiteral("xy2")},
        {"a lower baseline starts a line", Glyphs().run(U"ab", 100, 500).run(U"cd", 100, 480),
         QStringLiteral("ab\r\ncd")},
        {"a word gap between runs", Glyphs().run(U"ab", 100, 500).run(U"cd", 118, 500), QStringLiteral("ab cd")},
        {"runs side by side join", Glyphs().run(U"ab", 100, 500).run(U"cd", 112, 500), QStringLiteral("abcd")},
        {"a kerning gap of half the space inside a run", Glyphs(0.15).run(U"ab", 100, 500, 12, 0.09),
         QStringLiteral("a b")},
        {"a smaller kerning gap is none", Glyphs(0.15).run(U"ab", 100, 500, 12, 0.05), QStringLiteral("ab")},
        {"a run drawn again within five runs is dropped",
         Glyphs().run(U"ab", 100, 500).run(U"c", 100, 480).run(U"d", 100, 460).run(U"e", 100, 440).run(U"f", 100, 420)
             .run(U"ab", 100.3, 500),
         QStringLiteral("ab\r\nc\r\nd\r\ne\r\nf")},
        {"beyond five runs it is kept",
         Glyphs().run(U"ab", 100, 500).run(U"c", 100, 480).run(U"d", 100, 460).run(U"e", 100, 440).run(U"f", 100, 420)
             .run(U"g", 100, 400).run(U"ab", 100.3, 500),
         QStringLiteral("ab\r\nc\r\nd\r\ne\r\nf\r\ng\r\nab")},
        {"a glyph drawn again on itself is dropped", Glyphs().run(U"a", 100, 500).run(U"a", 100.5, 500.2),
         QStringLiteral("a")},
        {"consecutive spaces collapse", Glyphs().run(U"a ", 100, 500).run(U" b", 112, 500), QStringLiteral("a b")},
        {"a run narrower than 0.01 pt is no text", Glyphs().run(U"a", 100, 500, 12, 0, 0).run(U"b", 100, 480),
         QStringLiteral("b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.glyphs.text(), c.text) << c.name;
}

TEST(PdfTextLayout, CodePointsBeyondTheBmpGiveTwoUnitsWithOneBox)
{
    const PdfTextPage page = layOutText(Glyphs().run(U"\U0001D11Ea", 100, 500).page);
    ASSERT_EQ(page.chars.size(), 3u);
    EXPECT_EQ(page.chars[0].unicode, 0xD834);
    EXPECT_EQ(page.chars[1].unicode, 0xDD1E);
    EXPECT_EQ(page.chars[0].box, page.chars[1].box);
    EXPECT_EQ(page.chars[1].index, 1);
    EXPECT_EQ(page.chars[2].unicode, u'a');
    EXPECT_EQ(page.chars[2].font, page.chars[0].font);
}

} // namespace
} // namespace sorel::detail
