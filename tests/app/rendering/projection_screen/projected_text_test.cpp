/*
 * Checks how projected text is sized, wrapped, stacked and painted. The two helpers turn plain
 * strings into ProjectedTextInputs; a ProjectedTextLayout is then built from the inputs and a
 * FittedSizes cache, and the tests read its font size, rectangles, line texts or painted pixels.
 * The cache carries state from one layout to the next, so tests that depend on a fresh search give
 * each layout its own. Expected values come from a slower or simpler calculation beside the
 * layout, such as a downward search or a shadow drawn over the whole zone, or are written out by
 * hand.
 */
#include "core/models/rendering/projected_text_layout.h"
#include "core/models/rendering/screen_plan.h"

#include <QImage>
#include <QRegularExpression>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

using namespace sorel;

namespace {

// Source of the random verses, and joined in order a fixed text of 25 words. One word stands in it
// twice, so it is drawn twice as often as the others.
const QStringList words{QStringLiteral("Dieu"), QStringLiteral("a"), QStringLiteral("tant"), QStringLiteral("aimé"),
    QStringLiteral("le"), QStringLiteral("monde"), QStringLiteral("qu'il"), QStringLiteral("donné"),
    QStringLiteral("son"), QStringLiteral("Fils"), QStringLiteral("unique"), QStringLiteral("afin"),
    QStringLiteral("que"), QStringLiteral("quiconque"), QStringLiteral("croit"), QStringLiteral("en"),
    QStringLiteral("lui"), QStringLiteral("ne"), QStringLiteral("périsse"), QStringLiteral("point"),
    QStringLiteral("mais"), QStringLiteral("qu'il"), QStringLiteral("ait"), QStringLiteral("vie"),
    QStringLiteral("éternelle")};

// Makes one band per text and hands out the languages in turn with i % 3, so a fourth text would
// be French again. The key is the same for any texts, so two contents made here differ by their
// bands and layer alone.
ProjectedContent contentOf(const QStringList& texts, ProjectionLayer layer = ProjectionLayer::citations)
{
    ProjectedContent c;
    c.layer = layer;
    c.key = QStringLiteral("k");
    const QStringList languages{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de")};
    for (int i = 0; i < texts.size(); ++i)
        c.bands.append(ProjectedBand{languages[i % 3], texts[i], false, {}, false});
    return c;
}

// Switches the title off so that the bands have the zone to themselves; tests about the title
// switch it back on. The other settings keep their defaults, and tests change them on the returned
// value before they build a layout.
ProjectedTextInputs inputsOf(ProjectedContent content, QSizeF size, double scale = 1)
{
    ProjectedTextInputs in;
    in.settings.showTitle = false;
    in.content = std::move(content);
    in.size = size;
    in.scale = scale;
    return in;
}

} // namespace

TEST(ProjectedText, AutoFitMatchesABruteForceSearch)
{
    // A fixed seed repeats the same rounds on each run with one standard library; another library
    // may map the generator's numbers to other values.
    std::mt19937 random(3);
    // Both ends of these ranges can be drawn, hence the last index size() - 1 for pick.
    std::uniform_int_distribution<int> wordCount(1, 60), bandCount(1, 3), pick(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> width(300, 1920), height(200, 1080);
    for (int round = 0; round < 20; ++round) {
        QStringList texts;
        const int bands = bandCount(random);
        for (int b = 0; b < bands; ++b) {
            QStringList text;
            // The word count is drawn once, in the loop's start, and then counted down; each pass
            // draws only a word.
            for (int i = wordCount(random); i > 0; --i)
                text << words[pick(random)];
            texts << text.join(u' ');
        }
        // A new cache each round makes the layout search for its size instead of finding one
        // stored by an earlier round.
        FittedSizes sizes;
        const QSizeF zone(width(random), height(random));
        // The scale follows the width, with 1920 as 1: a zone 960 px wide is laid out at 0.5.
        ProjectedTextLayout layout(inputsOf(contentOf(texts), zone, zone.width() / 1920), sizes);
        SCOPED_TRACE(testing::Message() << "round " << round << " zone " << zone.width() << "x" << zone.height());

        // The largest size on a 0.05 px grid from the top of the range down that fits.
        double brute = layout.minimumSize();
        // Walking down, the first size that fits is the largest on the grid. The minimum itself is
        // not tried: if nothing above it fits, brute keeps the value it started with.
        for (double z = layout.maximumSize(); z > layout.minimumSize(); z -= 0.05)
            if (layout.fits(z)) {
                brute = z;
                break;
            }
        // The grid can miss the true limit by up to 0.05, as when 60.04 fits but the grid only
        // tries 60.00; the other 0.25 is the precision asked of the layout's own search.
        EXPECT_NEAR(layout.fontSize(), brute, 0.25 + 0.05);
        // At the minimum size a long text may still run over the zone, so fitting is required only
        // where the search found something larger.
        if (brute > layout.minimumSize()) {
            EXPECT_TRUE(layout.fits(layout.fontSize()));
        }
        // The size must be stored under the layout's text key and be exactly the one used, not
        // just close to it, or a later layout of the same text would come out differently.
        EXPECT_EQ(sizes.find(layout.textKey()), layout.fontSize());
    }
}

// Runs each fit mode through zoneSettings and zoneMaxSize, as a template zone would be. The
// element's size is 72 in each case, so a result above 72 means the text grew and one below means
// it shrank.
TEST(ProjectedText, ATemplateZoneFitsItsTextAsItsElementSays)
{
    const QString verse = words.join(u' ') + u' ' + words.join(u' ');
    const QString amen = QStringLiteral("Amen");
    struct Case {
        const char* what;
        TextFit fit;
        bool settingsAutoSize;
        QString text;
        // The size chosen: exactly, or a range.
        double atLeast, atMost;
        // Whether the laid out text must lie within the zone's height. It is false for the fixed
        // cases: 50 words at 72 are meant to run over a zone 200 px high.
        bool inside;
    };
    const Case cases[] = {
        {"fixed: the element's size, whatever runs over", TextFit::none, false, verse, 72, 72, false},
        {"fixed, though the settings fit", TextFit::none, true, verse, 72, 72, false},
        {"shrink, settings fixed", TextFit::shrink, false, verse, 12, 60, true},
        {"shrink, settings fitting", TextFit::shrink, true, verse, 12, 60, true},
        {"shrink never grows past the element's size", TextFit::shrink, false, amen, 72, 72, true},
        {"both grows a short text to fill the zone", TextFit::both, false, amen, 100, 400, true},
        {"both shrinks a long one", TextFit::both, false, verse, 12, 60, true},
    };
    for (const Case& c : cases) {
        TemplateElement zone(QStringLiteral("z"), ElementType::text, QRectF(0, 0, 1000, 200));
        zone.text = QStringLiteral("{bible.texte}");
        zone.size = 72;
        zone.fit = c.fit;
        ProjectionSettings settings;
        settings.autoSize = c.settingsAutoSize;
        FittedSizes sizes;
        ProjectedTextInputs in = inputsOf(contentOf({c.text}, ProjectionLayer::bible), QSizeF(1000, 200));
        // This replaces the settings made by inputsOf, its hidden title included; the content has
        // no title text, so the band is still alone.
        in.settings = zoneSettings(settings, zone);
        // Set beside the settings because the upper limit is a separate input: "shrink" must stop
        // at 72 even for "Amen", while "both" must pass 100 for the same word.
        in.maxSize = zoneMaxSize(zone);
        ProjectedTextLayout layout(std::move(in), sizes);
        SCOPED_TRACE(c.what);
        EXPECT_GE(layout.fontSize(), c.atLeast);
        EXPECT_LE(layout.fontSize(), c.atMost);
        // An ASSERT, since front() on an empty list is undefined.
        ASSERT_EQ(layout.bandRects().size(), 1u);
        const QRectF text = layout.bandRects().front();
        // Half a pixel of overrun on either side is put down to rounding: a text from -0.3 to
        // 200.4 counts as inside. Comparing with c.inside also makes a fixed case fail if its text
        // fits after all.
        EXPECT_EQ(text.top() >= -0.5 && text.bottom() <= 200.5, c.inside)
            << "text from " << text.top() << " to " << text.bottom() << " at " << layout.fontSize();
    }
}

TEST(ProjectedText, ATemplateZoneStandsAtTheTopOrBottomOnlyBeyondAThirdOfItsVerticalAlignment)
{
    // The editor's vertical alignment runs from -1 (top) to 1 (bottom); a zone nudged a little off the middle
    // stays in the middle.
    const struct {
        double vAlign;
        ProjectionVertical placed;
    } cases[] = {
        {-1, ProjectionVertical::top},     {-0.31, ProjectionVertical::top},  {-0.3, ProjectionVertical::center},
        {-0.1, ProjectionVertical::center}, {0, ProjectionVertical::center},  {0.2, ProjectionVertical::center},
        {0.3, ProjectionVertical::center},  {0.31, ProjectionVertical::bottom}, {1, ProjectionVertical::bottom},
    };
    // The switch lies between 0.3 and 0.31 on both sides, and 0.3 itself still gives the middle,
    // so a comparison that includes the limit would fail here.
    for (const auto& c : cases) {
        TemplateElement zone(QStringLiteral("z"), ElementType::text, QRectF(0, 0, 1000, 200));
        zone.vAlign = c.vAlign;
        EXPECT_EQ(zoneSettings(ProjectionSettings{}, zone).vertical, c.placed) << c.vAlign;
    }
}

TEST(ProjectedText, ASingleLongWordShrinksUntilItFits)
{
    FittedSizes sizes;
    const QString word = QStringLiteral("Anticonstitutionnellement");
    ProjectedTextLayout layout(inputsOf(contentOf({word}), QSizeF(600, 1000)), sizes);
    // The height would allow a size near 670 px; the word's width decides.
    EXPECT_LT(layout.fontSize(), 100);
    // Staying above the minimum shows that the width set the size, not the lower limit of the
    // range.
    EXPECT_GT(layout.fontSize(), layout.minimumSize());
    // The text may use 97 % of the zone's width: 582 of 600 px.
    const double usable = 0.97 * 600;
    EXPECT_LE(layout.measureBand(0, layout.fontSize(), usable).widestLine, usable + 0.5);
    // Together with the line before, this brackets the size: the word fits at the chosen one and
    // no longer fits half a pixel above it, so the search did not stop too early.
    EXPECT_GT(layout.measureBand(0, layout.fontSize() + 0.5, usable).widestLine, usable + 0.5);
    ASSERT_EQ(layout.bandRects().size(), 1u);
    // Measuring a band and laying it out must agree exactly, or a size that passed the measurement
    // could still overflow when drawn.
    EXPECT_EQ(layout.measureBand(0, layout.fontSize(), usable).height, layout.bandRects()[0].height());
}

TEST(ProjectedText, FixedSizesFixedLinesAndReflow)
{
    FittedSizes sizes;
    // Two line breaks, so three lines when they are kept.
    const QString passage = QStringLiteral("Au commencement,\nDieu créa\nles cieux et la terre.");
    struct Case {
        int bands;
        double expected;
    };
    // With a fixed size, more bands take a smaller share of it: 60 for one band, 60 × 0.85 = 51
    // for two and 60 × 0.7 = 42 for three.
    for (const Case& c : {Case{1, 60}, Case{2, 51}, Case{3, 42}}) {
        ProjectedTextInputs in = inputsOf(contentOf(QStringList(c.bands, QStringLiteral("Amen"))), {1920, 1080});
        in.settings.autoSize = false;
        in.settings.size = 60;
        EXPECT_DOUBLE_EQ(ProjectedTextLayout(in, sizes).fontSize(), c.expected) << c.bands;
    }

    // A Bible passage flows as one paragraph; with fixed lines it keeps its three lines.
    ProjectedTextInputs bible = inputsOf(contentOf({passage}, ProjectionLayer::bible), {1920, 1080});
    bible.settings.autoSize = false;
    bible.settings.size = 40;
    const ProjectedTextLayout flowing(bible, sizes);
    // Less than the height of two lines means the passage stands on one line at 40 px in a zone
    // 1920 px wide, so its line breaks were not kept.
    EXPECT_LT(flowing.bandRects()[0].height(), 2 * 40 * bible.settings.lineHeight);
    // This content field alone switches the same passage to fixed lines; layer and settings stay
    // as they were.
    bible.content.fields.insert(QStringLiteral("lignes"), QStringLiteral("fixes"));
    const ProjectedTextLayout fixed(bible, sizes);
    EXPECT_NEAR(fixed.bandRects()[0].height(), 3 * 40 * bible.settings.lineHeight, 0.5);

    // Fixed lines too wide for the zone shrink until the longest line fits.
    bible.settings.size = 200;
    bible.size = {700, 1080};
    const ProjectedTextLayout shrunk(bible, sizes);
    // Auto size is still off, so the shrinking comes from the fixed lines alone: they may not
    // wrap, which leaves a smaller size as the only way into 0.97 × 700 = 679 px.
    EXPECT_LT(shrunk.fontSize(), 200);
    EXPECT_LE(shrunk.measureBand(0, shrunk.fontSize(), 0.97 * 700).widestLine, 0.97 * 700 + 0.5);
}

TEST(ProjectedText, BandsLabelsAndTitleStackInTheZone)
{
    FittedSizes sizes;
    ProjectedTextInputs in = inputsOf(
        contentOf({QStringLiteral("Au commencement"), QStringLiteral("In the beginning"), QStringLiteral("Im Anfang")}),
        {1920, 1080});
    in.settings.showTitle = true;
    in.content.title = QStringLiteral("Genèse 1:1");
    const ProjectedTextLayout layout(in, sizes);
    ASSERT_EQ(layout.bandRects().size(), 3u);
    // The rectangle is optional; the assertion keeps the lines below from reading an absent one.
    ASSERT_TRUE(layout.titleRect());
    EXPECT_LT(layout.titleRect()->bottom(), layout.bandRects()[0].top());
    for (int i = 1; i < 3; ++i)
        // Separator (2 × 10 + 2) and label (22 × 1.2) between bands.
        EXPECT_NEAR(layout.bandRects()[i].top() - layout.bandRects()[i - 1].bottom(), 22 + 26.4, 0.01);
    EXPECT_GE(layout.titleRect()->top(), -0.5);
    EXPECT_LE(layout.bandRects()[2].bottom(), 1080.5);

    // An empty title takes no line and no gap.
    in.content.title.clear();
    // Placed at the top, the first band starts right below its label, at 22 × 1.2 = 26.4. Any line
    // or gap left for the title would push it lower, which a centred stack would show less
    // plainly.
    in.settings.vertical = ProjectionVertical::top;
    EXPECT_NEAR(ProjectedTextLayout(in, sizes).bandRects()[0].top(), 26.4, 0.01);
}

TEST(ProjectedText, MissingBandsAndHighlightsAsDrawn)
{
    FittedSizes sizes;
    ProjectedContent content = contentOf({QStringLiteral("Amen"), QStringLiteral("[traduction absente]")});
    content.bands[1].missing = true;
    ProjectedTextInputs in = inputsOf(content, {1920, 1080});
    // With a fixed size both bands start from the same value, so their heights compare directly.
    in.settings.autoSize = false;
    in.settings.size = 100;
    // Without a shadow, only letters and highlight change the black image painted below.
    in.settings.shadow = false;
    in.settings.color = 0xFFFFFFFF;
    in.textCase = TextCase::upper;
    const ProjectedTextLayout layout(in, sizes);
    ASSERT_EQ(layout.bandRects().size(), 2u);
    // A missing translation: 0.6 of the size, one line as well.
    EXPECT_NEAR(layout.bandRects()[1].height(), 0.6 * layout.bandRects()[0].height(), 0.01);

    // A highlight paints its colour (at 0.45) behind the marked letters only.
    in.content = contentOf({QStringLiteral("Heureux ceux qui sont intègres")});
    // The mark covers characters 0 to 7, the seven letters of "Heureux".
    in.content.bands[0].marks = {{0, 7, 0xFF0000}};
    // Left alignment puts the marked word at the band's left edge, where the pixels are counted.
    in.settings.align = TextAlign::left;
    const ProjectedTextLayout marked(in, sizes);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        marked.paint(painter);
    }
    const QRectF band = marked.bandRects()[0];
    // Counts the highlight's pixels on every second row and column. Red at 0.45 over black is 0.45
    // × 255, about 115, so 90 to 140 takes it in while white letters and bare black fall outside.
    auto highlighted = [&](double fromX, double toX) {
        int count = 0;
        for (int y = int(band.top()) + 2; y < int(band.bottom()) - 2; y += 2)
            for (int x = int(fromX); x < int(toX); x += 2) {
                const QRgb p = image.pixel(x, y);
                count += qRed(p) > 90 && qRed(p) < 140 && qGreen(p) < 20 && qBlue(p) < 20;
            }
        return count;
    };
    EXPECT_GT(highlighted(band.left(), band.left() + 120), 50);
    EXPECT_EQ(highlighted(band.right() - 400, band.right()), 0);
}

// At any width, no projected line ends on a one-letter word: the word goes to the next line with the word after it.
TEST(ProjectedText, NoLineEndsOnAOneLetterWord)
{
    FittedSizes sizes;
    const QString verse = QStringLiteral("Gloire à Dieu, ô mon âme : il y a une joie à chanter à toi, y compris "
                                         "quand l'on a peur, à genoux ou debout, et à jamais");
    // Matches a single letter, with its combining marks, after the line's start, a space, « or an
    // opening bracket, and allows spaces behind it. "y a " matches, "il y en" does not.
    const QRegularExpression oneLetterAtEnd(QStringLiteral("(^|[\\s«(])\\p{L}\\p{M}*\\s*$"));
    // An invalid pattern matches nothing, and each check below would then pass without testing
    // anything.
    ASSERT_TRUE(oneLetterAtEnd.isValid());
    int lines = 0;
    for (const ProjectionLayer layer : {ProjectionLayer::citations, ProjectionLayer::cantiques}) {
        // Widths 260, 301 and so on to 1859 make 40 layouts per layer, so the line ends fall at
        // many different words.
        for (double width = 260; width < 1900; width += 41) {
            ProjectedTextInputs in = inputsOf(contentOf({verse}, layer), QSizeF(width, 1080));
            in.settings.autoSize = false;
            in.settings.size = 48;
            const ProjectedTextLayout layout(in, sizes);
            const QStringList texts = layout.lineTexts();
            ASSERT_FALSE(texts.isEmpty());
            lines += int(texts.size());
            // The last line is left out, since it ends where the text ends and no word follows to
            // move down with.
            for (qsizetype i = 0; i + 1 < texts.size(); ++i)
                EXPECT_FALSE(oneLetterAtEnd.match(texts[i]).hasMatch())
                    << width << " px: \"" << texts[i].toStdString() << "\"";
        }
    }
    EXPECT_GT(lines, 200) << "the widths made many line ends";
}

// "Typographie française", on by default, sets projected punctuation and apostrophes without moving highlights.
TEST(ProjectedText, FrenchTypographyIsAProjectionSetting)
{
    FittedSizes sizes;
    const QString text = QStringLiteral("« Qui est-ce ? » dit l'ange : « Réjouis-toi ! »");
    ProjectedTextInputs in = inputsOf(contentOf({text}), QSizeF(1920, 1080));
    in.settings.autoSize = false;
    in.settings.size = 40;
    // Each replacement puts one character in the place of one, so index 30 is the second « with
    // the setting on or off.
    in.content.bands[0].marks = {{30, 40, 0xFF0000}};
    ASSERT_TRUE(in.settings.frenchTypography);
    const QString expected = QStringLiteral(
        "«\u202FQui est-ce\u202F?\u202F» dit l’ange\u00A0: «\u202FRéjouis-toi\u202F!\u202F»");
    // A narrow no-break space goes inside the guillemets and before ? and !, a full no-break space
    // before the colon, and the apostrophe becomes a curved one. Joining the lines compares the
    // text whole, wherever it wraps.
    EXPECT_EQ(ProjectedTextLayout(in, sizes).lineTexts().join(QString()), expected);
    in.settings.frenchTypography = false;
    EXPECT_EQ(ProjectedTextLayout(in, sizes).lineTexts().join(QString()), text);
}

TEST(ProjectedText, AFittedSizeIsNotReusedAtAnotherScale)
{
    // The same zone in pixels at two scales: the minimum size, the labels and the separators differ, so a size
    // fitted at one scale must not be handed out at the other.
    const QString longText = QStringList(120, QStringLiteral("éternelle")).join(u' ');
    struct Case {
        const char* name;
        QStringList texts;
    };
    for (const Case& c : {Case{"nothing fits", {longText}},
             Case{"three bands", {QStringLiteral("Amen"), QStringLiteral("Amen"), QStringLiteral("Amen")}}}) {
        SCOPED_TRACE(c.name);
        FittedSizes shared;
        const QSizeF zone(400, 200);
        // The small layout comes first and fills the shared cache, so the large one would pick up
        // its size if the scale were not taken into account.
        const ProjectedTextLayout small(inputsOf(contentOf(c.texts), zone, 0.25), shared);
        const ProjectedTextLayout large(inputsOf(contentOf(c.texts), zone, 2), shared);
        FittedSizes fresh;
        const ProjectedTextLayout alone(inputsOf(contentOf(c.texts), zone, 2), fresh);
        // Shows that the two scales really lead to different sizes; were they equal, the next
        // check would pass even with a size wrongly reused.
        EXPECT_NE(small.fontSize(), alone.fontSize());
        EXPECT_DOUBLE_EQ(large.fontSize(), alone.fontSize());
    }
}

namespace {

// What the shadow has always looked like: the whole zone's ink turned translucent black, shrunk by four units
// and stretched back with smoothing, two units lower, under the text.
QImage zoneWideShadow(ProjectedTextInputs in, QColor backdrop)
{
    // The inputs are a copy, so the caller's shadow stays on. Without it the layout paints only
    // the ink the shadow is made from.
    in.settings.shadow = false;
    FittedSizes sizes;
    const ProjectedTextLayout layout(in, sizes);
    const QSize zone = in.size.toSize();
    QImage ink(zone, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter p(&ink);
        layout.paint(p);
    }
    QImage shade = ink;
    {
        QPainter p(&shade);
        // SourceIn keeps the alpha of the ink and replaces its colour, so the black at 217 / 255,
        // about 0.85, lands only where something was drawn.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shade.rect(), QColor(0, 0, 0, 217));
    }
    // 4 at scale 1 and 2 at scale 0.5. At scale 0.1 the rounding gives 0, and the max keeps the
    // divisions below from dividing by zero.
    const int factor = std::max(1, int(std::lround(4 * in.scale)));
    shade = shade.scaled(zone.width() / factor, zone.height() / factor, Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
    QImage out(zone, QImage::Format_ARGB32_Premultiplied);
    out.fill(backdrop);
    QPainter p(&out);
    p.setClipRect(QRect(QPoint(), zone));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretching the small picture back over the zone is what blurs it; the sharp ink is then
    // drawn on top, unshifted.
    p.drawImage(QRectF(0, 2 * in.scale, zone.width(), zone.height()), shade);
    p.drawImage(QPointF(0, 0), ink);
    return out;
}

} // namespace

TEST(ProjectedText, TheShadowDrawnOverTheTextAloneLooksAsTheZoneWideOne)
{
    struct Case {
        const char* name;
        QStringList texts;
        QSizeF zone;
        double scale;
        bool autoSize;
    };
    const QString verse = QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que "
                                         "quiconque croit en lui ne périsse point, mais qu'il ait la vie éternelle.");
    const Case cases[] = {
        {"one verse at 86 px", {verse}, {1920, 1080}, 1, false},
        {"three bands fitted", {verse, QStringLiteral("For God so loved the world"), QStringLiteral("Amen")},
            {1920, 1080}, 1, true},
        {"a small output", {verse}, {960, 540}, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectedTextInputs in = inputsOf(contentOf(c.texts), c.zone, c.scale);
        in.settings.autoSize = c.autoSize;
        in.settings.size = 86;
        // A face every test machine has (fonts-dejavu-core), so the picture does not depend on which family the
        // font configuration gives for a face that was not registered.
        in.settings.font = QStringLiteral("DejaVu Sans");
        in.settings.shadow = true;
        in.settings.color = 0xFFFFFFFF;
        const QColor backdrop(40, 90, 160);
        const QImage expected = zoneWideShadow(in, backdrop);

        FittedSizes sizes;
        const ProjectedTextLayout layout(in, sizes);
        QImage drawn(expected.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(backdrop);
        {
            QPainter p(&drawn);
            layout.paint(p);
        }
        double total = 0;
        int far = 0, shaded = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
                // The largest difference over the three channels, so an error in one colour is not
                // averaged away.
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b))});
                total += d;
                far += d > 32;
                // Counts shadow in the reference: the backdrop has red 40 and blue 160, which
                // shadow darkens, while white letters have far too much of both.
                shaded += qBlue(b) < 150 && qRed(b) < 40;
            }
        const double pixels = double(drawn.width()) * drawn.height();
        EXPECT_GT(shaded, 1000) << "the reference shows a shadow";
        // On average less than one level out of 255 may differ, and fewer than one pixel in 200 by
        // more than 32; at 1920 × 1080 that is about 10,000 pixels. A slightly different blur
        // passes, a misplaced shadow does not.
        EXPECT_LT(total / pixels, 1.0);
        EXPECT_LT(far / pixels, 0.005) << far;
    }
}

// Paints each case on a transparent image and compares the pixels touched with paintedArea(). The
// area must hold all the ink, shadows and outlines included, and still be clearly smaller than the
// zone.
TEST(ProjectedText, NothingIsPaintedOutsideThePaintedArea)
{
    const QString verse = QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique.");
    struct Case {
        const char* name;
        QStringList texts;
        bool title;
        bool shadow;
        std::optional<ZoneGlyphStyle::Shadow> elementShadow;
        double outline;
        // The text's colour is transparent: only the outline is drawn.
        bool hollow;
    };
    const Case cases[] = {
        {"one band", {verse}, false, false, {}, 0, false},
        {"two bands and a title", {verse, QStringLiteral("For God so loved the world")}, true, false, {}, 0, false},
        {"the settings' shadow", {verse}, false, true, {}, 0, false},
        {"an element shadow far down and right", {verse}, false, false,
            ZoneGlyphStyle::Shadow{0xFF00FF00u, 60, 45, 14}, 0, false},
        {"an element shadow up and left", {QStringLiteral("Amen")}, false, false,
            ZoneGlyphStyle::Shadow{0xC0000000u, -30, -25, 3}, 0, false},
        {"a thick outline", {verse}, false, true, {}, 9, false},
        {"hollow text", {QStringLiteral("Amen")}, false, false, {}, 5.5, true},
    };
    const QSize zone(1920, 1080);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectedTextInputs in = inputsOf(contentOf(c.texts), zone, 1);
        in.content.title = QStringLiteral("Le titre du message");
        in.settings.showTitle = c.title;
        in.settings.titleAtBottom = true;
        in.settings.autoSize = false;
        in.settings.size = 60;
        in.settings.shadow = c.shadow;
        // Alpha 0 makes the letters invisible, so the outline must be counted in the area on its
        // own account.
        in.settings.color = c.hollow ? 0x00FFFFFFu : 0xFFFFFFFFu;
        in.glyphs.shadow = c.elementShadow;
        in.glyphs.outlineColor = 0xFFFF0000u;
        in.glyphs.outlineWidth = c.outline;
        FittedSizes sizes;
        const ProjectedTextLayout layout(in, sizes);
        // Rounds outward, so a pixel the area covers only in part counts as inside.
        const QRect area = layout.paintedArea().toAlignedRect();
        QImage drawn(zone, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            layout.paint(p);
        }
        int outside = 0, inside = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qAlpha(drawn.pixel(x, y)) > 0)
                    ++(area.contains(x, y) ? inside : outside);
        EXPECT_EQ(outside, 0) << "area " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        // Without enough ink inside, an empty picture would pass the check before it.
        EXPECT_GT(inside, 500);
        // An area as large as the whole zone would hold all the ink too; the limit of 60 % rules
        // that answer out.
        EXPECT_LT(double(area.width()) * area.height(), 0.6 * zone.width() * zone.height());
    }
}
