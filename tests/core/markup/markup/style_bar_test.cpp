/*
 * Drives a song text the way a style bar does, by loading markup, selecting, toggling or setting a
 * style, and reading the markup back. Style calls act on the current selection, so each test
 * selects before it changes anything. With an empty selection a toggle affects only the next typed
 * text. The last test turns markup into spans and checks how base size, overlay, tap and cursor
 * reach them.
 */
#include "core/controllers/markup/song_text_controller.h"
#include "core/models/markup/markup_spans.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// The controller takes its flags as plain integers, hence the casts.
constexpr int kBold = int(MarkFlag::Bold);
constexpr int kSuperscript = int(MarkFlag::Superscript);
constexpr int kSubscript = int(MarkFlag::Subscript);

} // namespace

TEST(StyleBar, ToggleOverAPartlyBoldSelection)
{
    SongTextController text;
    text.setMarkup(u"Gl<b>oi</b>re à Dieu"_s);
    int notified = 0;
    // Connected after setMarkup, so loading is not counted. The expected 3 matches one signal for
    // the selection and one for each of the two toggles.
    QObject::connect(&text, &SongTextController::changed, [&] { ++notified; });
    text.select(0, 6);
    EXPECT_FALSE(text.flagOn(kBold)) << "partly bold is not bold";
    // A mixed selection is switched on as a whole first; only a selection that is bold throughout
    // is switched off.
    text.toggleFlag(kBold);
    EXPECT_EQ(text.markup(), u"<b>Gloire</b> à Dieu"_s);
    EXPECT_TRUE(text.flagOn(kBold));
    text.toggleFlag(kBold);
    EXPECT_EQ(text.markup(), u"Gloire à Dieu"_s);
    EXPECT_EQ(notified, 3);
}

TEST(StyleBar, CaretStyleChangesOnlyWhatIsTypedNext)
{
    SongTextController text;
    text.setMarkup(u"<b>Amen</b>\nfin"_s);
    // The caret stands between two bold letters and reports their style. The toggle then overrides
    // it for the next insertion, so the "x" splits the bold run in two.
    text.select(2, 2);
    EXPECT_TRUE(text.flagOn(kBold));
    text.toggleFlag(kBold);
    EXPECT_FALSE(text.flagOn(kBold));
    EXPECT_EQ(text.markup(), u"<b>Amen</b>\nfin"_s) << "no existing character changes";
    text.replaceSelection(u"x"_s);
    EXPECT_EQ(text.markup(), u"<b>Am</b>x<b>en</b>\nfin"_s);

    // After a line break the caret takes the style of the character after it.
    text.select(5, 5);
    // With the "x" typed the text is "Amxen\nfin", so 5 is just after the "n" and 6 is just before
    // the plain "f".
    EXPECT_TRUE(text.flagOn(kBold)) << "before the line break: the bold 'n'";
    text.select(6, 6);
    EXPECT_FALSE(text.flagOn(kBold));
    // Nothing selected at all: nothing to apply.
    text.setMarkup(u"abc"_s);
    text.toggleFlag(kBold);
    EXPECT_EQ(text.markup(), u"abc"_s);
}

TEST(StyleBar, LineBreaksNeverCountAgainstAToggle)
{
    SongTextController text;
    text.setMarkup(u"<b>un</b>\n<b>deux</b>"_s);
    // The seven characters include the unstyled line break at index 2, which is passed over when
    // deciding whether everything is bold. The next selection ends with it.
    text.select(0, 7);
    EXPECT_TRUE(text.flagOn(kBold));
    text.select(0, 3);
    EXPECT_TRUE(text.flagOn(kBold));
}

TEST(StyleBar, SuperscriptAndSubscriptExcludeEachOther)
{
    SongTextController text;
    text.setMarkup(u"<sup>2</sup>"_s);
    text.select(0, 1);
    // Switching one of the two on clears the other, so both tags are never written together here.
    text.toggleFlag(kSubscript);
    EXPECT_EQ(text.markup(), u"<sub>2</sub>"_s);
    text.toggleFlag(kSubscript);
    EXPECT_EQ(text.markup(), u"2"_s) << "switching it off leaves superscript off";
    text.toggleFlag(kSuperscript);
    text.toggleFlag(kSuperscript);
    EXPECT_EQ(text.markup(), u"2"_s);
}

TEST(StyleBar, MenusSetOrClearSizeFontAndColour)
{
    SongTextController text;
    text.setMarkup(u"<fArial><c#C62828>mot</c></f>"_s);
    text.select(0, 3);
    // An empty name and a colour of 0 are the values that clear an attribute.
    text.setFont(QString());
    text.setColor(0);
    EXPECT_EQ(text.markup(), u"mot"_s) << "cleared, not an empty font or a transparent colour";
    EXPECT_FALSE(text.styles()[0].font.has_value());
    EXPECT_FALSE(text.styles()[0].color.has_value());
    // Entry 4 is 1.2, written as 1200; entry 3 is the neutral size, checked below.
    text.setSize(sizeChoices()[4].size);
    text.setColor(colorChoices()[1].color);
    EXPECT_EQ(text.markup(), u"<s1200><c#1565C0>mot</c></s>"_s);
    EXPECT_EQ(sizeChoices().size(), 7);
    EXPECT_EQ(sizeChoices()[3].size, 1.0);
}

TEST(MarkupSpans, RunsBecomeSpansRelativeToTheBaseSize)
{
    const auto spans = markupSpans(u"a<b>b</b><s1500>c</s>"_s);
    ASSERT_EQ(spans.size(), 3);
    EXPECT_TRUE(spans[0].style.isEmpty()) << "a plain run has no style of its own";
    EXPECT_EQ(spans[1].style.weight, 700);
    // No base size is given here, so the default applies: 14 × 1.5 = 21.
    EXPECT_EQ(spans[2].style.fontSize, 21.0);
    EXPECT_EQ(spans[0].cursor, MarkupCursor::Default);

    MarkupSpanOptions options;
    options.baseFontSize = 20;
    int taps = 0;
    options.onTap = [&] { ++taps; };
    MarkupTextStyle overlay;
    overlay.color = 0xFF112233;
    options.overlay = overlay;
    const auto tapped = markupSpans(u"a<s1500>c</s>"_s, options);
    ASSERT_EQ(tapped.size(), 2);
    EXPECT_EQ(tapped[1].style.fontSize, 30.0);
    for (const auto& span : tapped) {
        EXPECT_EQ(span.cursor, MarkupCursor::Pointer) << "a tap without a cursor shows the hand";
        // The overlay colours the plain span as well as the sized one.
        EXPECT_EQ(span.style.color, 0xFF112233u);
        span.onTap();
    }
    EXPECT_EQ(taps, 2);
    // A cursor set explicitly wins over the hand, even though onTap is still set.
    options.cursor = MarkupCursor::Default;
    EXPECT_EQ(markupSpans(u"a"_s, options)[0].cursor, MarkupCursor::Default);
}
