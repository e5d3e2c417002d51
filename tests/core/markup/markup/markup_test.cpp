/*
 * Checks inline markup in both directions: text with tags is parsed into runs or per-character
 * styles, and styled text is written back as tags. Table tests fix the grammar, the writer's exact
 * output and its limits, and a randomised test then feeds the writer's output to the parser and
 * expects the same text and styles. The remaining tests cover what is derived from a parse:
 * stripped text, the flag-only projection form, text styles scaled from a base size, and spans cut
 * at link bounds. The tests share no state; the helpers at the top only turn runs into short
 * strings that a table can hold.
 */
#include "core/models/markup/markup.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A compact description of a run for table comparisons: flags as letters, then size, font and colour.
QString describe(const MarkupRun& r)
{
    // The bar is written even when nothing follows it, so a plain run reads "text|" and an empty
    // one "|".
    QString d = r.text + u'|';
    if (r.bold) d += u'b';
    if (r.italic) d += u'i';
    if (r.underline) d += u'u';
    if (r.strike) d += u'd';
    if (r.superscript) d += u'^';
    if (r.subscript) d += u'_';
    // The neutral size 1.0 is left out, so a size shows up only when a tag changed it: 1.5 gives
    // "s 1.5".
    if (r.size != 1.0) d += u"s "_s + QString::number(r.size);
    if (r.font) d += u"f "_s + *r.font;
    // All 32 bits are printed, alpha first. A tag has six digits and the parser makes it opaque,
    // hence "ffff8000" for "<c#ff8000>".
    if (r.color) d += u"c "_s + QString::number(*r.color, 16);
    return d;
}

QStringList describeAll(const QString& markup)
{
    QStringList out;
    for (const auto& run : parseMarkup(markup))
        out << describe(run);
    return out;
}

// One row: the markup to parse and the runs expected from it, in order, each in the form
// describe() gives.
struct GrammarCase {
    const char16_t* markup;
    QStringList runs;
};

} // namespace

// Two outcomes must not be confused. A well-formed closing tag with nothing to close disappears,
// while a candidate that breaks the grammar stays in the text, so "<s5>mot</s>" keeps "<s5>" and
// loses "</s>".
TEST(Markup, grammarEdgeCases)
{
    // Sizes are in thousandths, 1500 giving 1.5, and an inner size replaces the outer one: 800
    // inside 1200 gives 0.8, not 0.96. Nested tags of one kind are counted, so in
    // "<b>a<b>b</b>c</b>d" the "c" is still bold. Neighbouring runs with equal styles are not
    // merged. Empty input gives one empty run, but tags around nothing give no run.
    const GrammarCase cases[] = {
        {u"<b>Gloire</b> à <i>Dieu</i>", {u"Gloire|b"_s, u" à |"_s, u"Dieu|i"_s}},
        // "</b>" closes the "<i>" opened after it; the last "</i>" closes nothing.
        {u"<b>a<i>b</b>c</i>", {u"a|b"_s, u"b|bi"_s, u"c|"_s}},
        {u"<s1500>grand</s>", {u"grand|s 1.5"_s}},
        {u"<s5>mot</s>", {u"<s5>mot|"_s}},
        {u"<s12345>mot", {u"<s12345>mot|"_s}},
        {u"<c#ff8000>feu</c>", {u"feu|c ffff8000"_s}},
        {u"<c#ff80>x</c>", {u"<c#ff80>x|"_s}},
        {u"<c#ff80000>x", {u"<c#ff80000>x|"_s}},
        {u"<s1200><s800>un</s> deux</s>", {u"un|s 0.8"_s, u" deux|s 1.2"_s}},
        {u"<b></b><i></i>", {}},
        {u"", {u"|"_s}},
        {u"a < b > c", {u"a < b > c|"_s}},
        // Names are case-sensitive and take no argument when they are flags.
        {u"<B>x</B>", {u"<B>x</B>|"_s}},
        {u"<bold>x", {u"<bold>x|"_s}},
        {u"<b >x", {u"<b >x|"_s}},
        {u"<supx>x", {u"<supx>x|"_s}},
        {u"<sub>2</sub>", {u"2|_"_s}},
        {u"<sup>e</sup><del>x</del><u>y</u>", {u"e|^"_s, u"x|d"_s, u"y|u"_s}},
        {u"<b>x</b >", {u"x</b >|b"_s}},
        // Fonts: a letter first, then up to 40 allowed characters.
        {u"<fOpen Sans-2.1_b>x</f>", {u"x|f Open Sans-2.1_b"_s}},
        {u"<f Arial>x", {u"<f Arial>x|"_s}},
        {u"<f9x>x", {u"<f9x>x|"_s}},
        {u"<fA12345678901234567890123456789012345678901>x",
            {u"<fA12345678901234567890123456789012345678901>x|"_s}},
        {u"<fA1234567890123456789012345678901234567890>x", {u"x|f A1234567890123456789012345678901234567890"_s}},
        // A "<" inside a candidate starts a new one: the outer one is text.
        {u"<b<i>x", {u"<b|"_s, u"x|i"_s}},
        {u"x</i>y", {u"x|"_s, u"y|"_s}},
        {u"<b>a<b>b</b>c</b>d", {u"a|b"_s, u"b|b"_s, u"c|b"_s, u"d|"_s}},
        {u"<b>open", {u"open|b"_s}},
    };
    // Joining keeps the two empty cases apart: no runs give an empty string, one empty run gives
    // "|". The conversion to std::string makes a mismatch print as readable text.
    for (const auto& c : cases)
        EXPECT_EQ(describeAll(QString::fromUtf16(c.markup)).join(u" ¦ "_s).toStdString(),
            c.runs.join(u" ¦ "_s).toStdString());
}

TEST(Markup, stripAndHasMarkup)
{
    struct Case {
        const char16_t* markup;
        const char16_t* stripped;
        bool has;
    };
    // hasMarkup is true as soon as one tag is recognised, even a closing tag without an opening
    // one. That is why "<s5>mot</s>" has markup although "<s5>" itself remains in the stripped
    // text.
    const Case cases[] = {
        {u"<b>Gloire</b> à <i>Dieu</i>", u"Gloire à Dieu", true},
        {u"sans balise", u"sans balise", false},
        {u"a < b > c", u"a < b > c", false},
        {u"x</i>y", u"xy", true},
        {u"<s5>mot</s>", u"<s5>mot", true},
        {u"<B>x", u"<B>x", false},
    };
    for (const auto& c : cases) {
        const QString m = QString::fromUtf16(c.markup);
        EXPECT_EQ(stripMarkup(m), QString::fromUtf16(c.stripped)) << m.toStdString();
        EXPECT_EQ(hasMarkup(m), c.has) << m.toStdString();
    }
}

TEST(Markup, writerCanonicalForm)
{
    MarkStyle bold;
    bold.bold = true;
    MarkStyle boldItalic = bold;
    boldItalic.italic = true;
    // The writer closes every tag at a change of style, even one the next character needs again,
    // so the shared bold is written twice.
    EXPECT_EQ(markupFromStyled(u"ab"_s, {bold, boldItalic}), u"<b>a</b><b><i>b</i></b>"_s);

    // The six flags come first, then size, font and colour, and the tags nest in a fixed order
    // with colour innermost. The alpha 0x12 is lost because a colour tag has room for six digits
    // only.
    MarkStyle all{true, true, true, true, true, true, 1.5, u"Arial"_s, 0x12ff8000u};
    EXPECT_EQ(markupFromStyled(u"x"_s, {all}),
        u"<b><i><u><del><sup><sub><s1500><fArial><c#FF8000>x</c></f></s></sub></sup></del></u></i></b>"_s);
    // A list shorter than the text leaves the rest plain.
    EXPECT_EQ(markupFromStyled(u"abc"_s, {bold}), u"<b>a</b>bc"_s);
    EXPECT_EQ(markupFromStyled(QString(), {}), QString());

    MarkStyle blue;
    // Leading zeros have to be kept: the parser refuses a colour that does not have exactly six
    // digits.
    blue.color = 0xFF0000FFu;
    EXPECT_EQ(markupFromStyled(u"x"_s, {blue}), u"<c#0000FF>x</c>"_s);

    // Typed characters that spell a tag are broken by an empty pair and read back as typed; a lone "<" stays.
    EXPECT_EQ(markupFromStyled(u"<i>x</i> 3 < 4"_s, {}), u"<<b></b>i>x<<b></b>/i> 3 < 4"_s);
    // The breaking pair also works inside a bold run. Its "</b>" closes only the "<b>" just before
    // it, so the "b>" that follows is still bold under the outer tag.
    EXPECT_EQ(markupFromStyled(u"<b>"_s, {bold, bold, bold}), u"<b><<b></b>b></b>"_s);
    const StyledText typed = styledFromMarkup(u"<b><<b></b>b></b>"_s);
    EXPECT_EQ(typed.text, u"<b>"_s);
    // There is one style for each character of the text, and the empty pair adds none.
    EXPECT_EQ(typed.styles, (QList<MarkStyle>{bold, bold, bold}));
}

// Sizes beyond the 2-to-4-digit tag and fonts the parser rejects used to be written as tags that read back as
// literal text; they are now clamped or left out so that nothing leaks into the visible text.
TEST(Markup, writerOnlyWritesTagsItsParserReads)
{
    // The last two fields are the exact markup expected and the size the parser gets back from it,
    // which differs from the input when the writer clamps or rounds.
    struct Case {
        double size;
        const char16_t* font;
        const char16_t* written;
        double readSize;
    };
    // The size is multiplied by 1000, rounded and held between 10 and 9999: 0.004 becomes 4 and
    // then 10, 10.0 becomes 10000 and then 9999, 1.2344 becomes 1234. NaN has no such value, so no
    // tag is written and 1.0 is read back.
    const Case cases[] = {
        {0.004, nullptr, u"<s10>x</s>", 0.01},
        {10.0, nullptr, u"<s9999>x</s>", 9.999},
        {-3.0, nullptr, u"<s10>x</s>", 0.01},
        {1.2344, nullptr, u"<s1234>x</s>", 1.234},
        {1.0, u" Arial", u"x", 1.0},
        {1.0, u"9pt", u"x", 1.0},
        {1.0, u"Times>New", u"x", 1.0},
        {std::nan(""), nullptr, u"x", 1.0},
    };
    for (const auto& c : cases) {
        MarkStyle style;
        style.size = c.size;
        if (c.font)
            style.font = QString::fromUtf16(c.font);
        const QString written = markupFromStyled(u"x"_s, {style});
        EXPECT_EQ(written, QString::fromUtf16(c.written)) << c.size;
        const StyledText back = styledFromMarkup(written);
        EXPECT_EQ(back.text, u"x"_s);
        // value(0) returns a default style when the list is empty, so a failed parse is reported
        // here instead of reading out of range.
        EXPECT_DOUBLE_EQ(back.styles.value(0).size, c.readSize);
        // Holds for each row: the fonts listed are ones the parser refuses, and the other rows set
        // none.
        EXPECT_FALSE(back.styles.value(0).font.has_value());
    }
}

// The note lies outside the basic plane and takes two UTF-16 units, so two visible characters need
// three styles. Indexes into styles therefore match indexes into the QString.
TEST(Markup, styledFromMarkupCountsUtf16Units)
{
    const StyledText styled = styledFromMarkup(u"<b>🎵</b>é"_s);
    ASSERT_EQ(styled.text, u"🎵é"_s);
    // Must stop the test on failure, since the next lines index the list directly.
    ASSERT_EQ(styled.styles.size(), 3);
    EXPECT_TRUE(styled.styles[0].bold);
    EXPECT_TRUE(styled.styles[1].bold);
    EXPECT_FALSE(styled.styles[2].bold);
}

// Bold and the other flags survive, while size, font and colour tags are removed. Outer white
// space is cut only when the second argument is true.
TEST(Markup, projectionKeepsOnlyFlags)
{
    EXPECT_EQ(projectionMarkup(u"  <b><s1500>Mot</s></b>  "_s, true), u"<b>Mot</b>"_s);
    EXPECT_EQ(projectionMarkup(u"  <b><s1500>Mot</s></b>  "_s), u"  <b>Mot</b>  "_s);
    EXPECT_EQ(projectionMarkup(u"<c#FF0000><i>a</i>b</c>"_s), u"<i>a</i>b"_s);
    // Trimming reaches the no-break space and the tab as well as the ordinary space.
    EXPECT_EQ(projectionMarkup(u"\u00a0 sans \t"_s, true), u"sans"_s);
    EXPECT_EQ(projectionMarkup(u"\u00a0 sans \t"_s), u"\u00a0 sans \t"_s);
    // Once the only character is trimmed, the bold pair around it must go too and not remain as an
    // empty tag.
    EXPECT_EQ(projectionMarkup(u"<b> </b>"_s, true), QString());
}

TEST(Markup, styleEqualityHashAndCopy)
{
    MarkStyle a;
    a.size = std::nan("");
    // Equality compares the sizes as doubles, and NaN differs from itself. A style holding NaN
    // therefore never equals its own copy.
    EXPECT_FALSE(a == a);
    MarkStyle b;
    b.font = u"Arial"_s;
    b.color = 0xFF112233u;
    MarkStyle c = b;
    // Equal styles must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(b), qHash(c));
    MarkStyle::Changes changes;
    changes.bold = true;
    // The font change is a function returning an optional, which separates "set to no font" from
    // "leave the font alone". The colour is not mentioned in the changes, so it carries over from
    // b.
    changes.font = [] { return std::optional<QString>(); };
    const MarkStyle cleared = b.copyWith(changes);
    EXPECT_TRUE(cleared.bold);
    EXPECT_FALSE(cleared.font.has_value());
    EXPECT_EQ(cleared.color, b.color);
    EXPECT_EQ(cleared.size, 1.0);
}

TEST(Markup, runStyle)
{
    MarkupRun plain;
    plain.text = u"x"_s;
    EXPECT_TRUE(markupRunStyle(plain, 20).isEmpty());
    MarkupRun superscript = plain;
    superscript.superscript = true;
    const MarkupTextStyle sup = markupRunStyle(superscript, 20);
    ASSERT_TRUE(sup.fontSize.has_value());
    // Superscript is drawn at 0.7 of the base size, 20 × 0.7 = 14, and also asks for the font's
    // own superscript glyphs through the "sups" feature.
    EXPECT_DOUBLE_EQ(*sup.fontSize, 14.0);
    EXPECT_EQ(sup.fontFeatures, (QList<std::pair<QString, int>>{{u"sups"_s, 1}}));
    MarkupRun rich = plain;
    rich.bold = rich.underline = rich.strike = true;
    rich.size = 1.5;
    rich.font = u"Arial"_s;
    rich.color = 0xFFFF0000u;
    const MarkupTextStyle full = markupRunStyle(rich, 20);
    EXPECT_EQ(full.weight, 700);
    EXPECT_TRUE(full.underline && full.lineThrough);
    EXPECT_EQ(full.fontFamily, u"Arial"_s);
    EXPECT_EQ(full.color, 0xFFFF0000u);
    // The run's size is a factor on the base size passed in: 20 × 1.5 = 30.
    EXPECT_DOUBLE_EQ(*full.fontSize, 30.0);
    // The third argument set to false leaves the run's colour out.
    EXPECT_FALSE(markupRunStyle(rich, 20, false).color.has_value());
}

TEST(Markup, linkedSpansCutAtLinkBounds)
{
    // "Jean 3:16" is linked across the boundary of a bold run.
    const auto runs = parseMarkup(u"Lire <b>Jean 3</b>:16 ici"_s);
    int tapped = -1;
    // Bounds count characters of the text without its tags, and the end is exclusive. "Lire "
    // fills 0 to 4, "Jean 3" 5 to 10 and ":16" 11 to 13, so the link is 5 to 14.
    const QList<MarkupLink> links{{5, 14}};
    MarkupTextStyle highlight;
    highlight.color = 0xFFFFFF00u;
    MarkupTextStyle linkLook;
    linkLook.underline = true;
    // The two callbacks give each link its look and its tap handler. The handler runs after this
    // call has returned, so it keeps its own copy of the link and refers only to the local
    // variable tapped.
    const auto spans = linkedMarkupSpans(
        runs, links, [&](const MarkupLink&) { return linkLook; }, highlight,
        [&](const MarkupLink& l) { return std::function<void()>([&tapped, l] { tapped = l.start; }); }, 20);
    QStringList texts;
    for (const auto& s : spans)
        texts << s.text;
    EXPECT_EQ(texts, (QStringList{u"Lire "_s, u"Jean 3"_s, u":16"_s, u" ici"_s}));
    EXPECT_EQ(spans[0].cursor, MarkupCursor::Default);
    EXPECT_EQ(spans[1].cursor, MarkupCursor::Pointer);
    EXPECT_EQ(spans[1].style.weight, 700);
    EXPECT_TRUE(spans[1].style.underline);
    EXPECT_EQ(spans[2].cursor, MarkupCursor::Pointer);
    EXPECT_EQ(spans[3].cursor, MarkupCursor::Default);
    // The highlight also colours text outside the link.
    EXPECT_EQ(spans[3].style.color, 0xFFFFFF00u);
    // The second piece of the link must report the whole link, start 5, and not its own start at
    // 11.
    spans[2].onTap();
    EXPECT_EQ(tapped, 5);

    // With no links there is nothing to cut, so each run becomes exactly one span.
    const auto plain = linkedMarkupSpans(runs, {}, {}, std::nullopt, {}, 20);
    EXPECT_EQ(plain.size(), runs.size());
}

// Random styled texts survive the writer and parser, also when the text itself spells tags (typed "<i>", "</b>",
// "<c#00FF00>"): the writer keeps such characters text.
TEST(Markup, roundTripProperty)
{
    // A fixed seed makes each execution draw the same texts, so a failure can be reproduced.
    QRandomGenerator rng(20261215);
    const QString alphabet = u"abcXYZ 019éàç<>\n-_.#"_s;
    const QStringList typedTags{u"<i>"_s, u"</b>"_s, u"<s150>"_s, u"<c#00FF00>"_s, u"<fArial>"_s, u"<<b>"_s, u"</"_s,
                                u"<sup>"_s, u"</del>"_s};
    // The order matters: the first three names are accepted by the parser and the last three
    // refused, and the expected style below tells them apart by index 3.
    const QStringList fonts{u"Arial"_s, u"Open Sans"_s, u"Noto-Serif_2.0"_s, u" bad"_s, u"9bad"_s, u"bad>"_s};
    for (int round = 0; round < 5000; ++round) {
        // The upper bound is exclusive, and 0 is possible, so empty texts are covered too.
        const int length = rng.bounded(0, 40);
        QString text;
        QList<MarkStyle> styles, expected;
        MarkStyle current;
        for (int k = 0; k < length; ++k) {
            if (rng.bounded(4) == 0)
                text += u"🎵"_s; // two code units, same style each
            else if (rng.bounded(5) == 0)
                text += typedTags[rng.bounded(int(typedTags.size()))];
            else
                text += alphabet[rng.bounded(int(alphabet.size()))];
            // Each pass adds the style of one UTF-16 unit, with one chance in three of drawing a
            // new one. Otherwise the current style goes on, which produces runs of varied length,
            // and a change may fall inside a typed tag.
            while (styles.size() < text.size()) {
                if (rng.bounded(3) == 0) {
                    const quint32 bits = rng.generate();
                    // Starting from plain keeps attributes of the previous style from leaking into
                    // the new one.
                    current = MarkStyle::plain();
                    current.bold = bits & 1;
                    current.italic = bits & 2;
                    current.underline = bits & 4;
                    current.strike = bits & 8;
                    current.superscript = bits & 16;
                    current.subscript = bits & 32;
                    // Sizes run from 0 to just under 20, so many lie beyond what a tag can hold
                    // and put the clamping to work.
                    if (bits & 64)
                        current.size = rng.bounded(20000.0) / 1000.0;
                    if (bits & 128)
                        current.font = fonts[rng.bounded(int(fonts.size()))];
                    if (bits & 256)
                        current.color = rng.generate();
                }
                styles.append(current);
                MarkStyle want = current;
                // From here the expected style repeats the writer's losses: 12.5 becomes 9.999, a
                // refused font vanishes and a colour becomes opaque.
                if (want.size != 1.0)
                    want.size = std::clamp(std::round(want.size * 1000.0), 10.0, 9999.0) / 1000.0;
                if (want.font && fonts.indexOf(*want.font) >= 3)
                    want.font.reset();
                if (want.color)
                    want.color = *want.color | 0xFF000000u;
                expected.append(want);
            }
        }
        const QString markup = markupFromStyled(text, styles);
        const StyledText back = styledFromMarkup(markup);
        ASSERT_EQ(back.text, text) << markup.toStdString();
        ASSERT_EQ(back.styles, expected) << markup.toStdString();

        // The projection form equals the writer applied to the trimmed flag-only styles.
        qsizetype from = 0, to = back.text.size();
        // Cutting at code 32 and below is enough here, as space and line break are the only white
        // space the drawn texts contain.
        while (from < to && back.text[from].unicode() <= 32)
            ++from;
        while (to > from && back.text[to - 1].unicode() <= 32)
            --to;
        QList<MarkStyle> flags;
        for (qsizetype k = from; k < to; ++k) {
            MarkStyle f = back.styles[k];
            f.size = 1.0;
            f.font.reset();
            f.color.reset();
            flags.append(f);
        }
        if (markup.contains(u'<')) {
            // The expected form is written afresh from the trimmed text, so a typed "<i>" has to
            // stay broken by an empty pair in the projection form as well.
            ASSERT_EQ(projectionMarkup(markup, true), markupFromStyled(back.text.sliced(from, to - from), flags));
        }
    }
}
