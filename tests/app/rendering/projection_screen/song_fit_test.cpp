// Song slides on a full HD output with the standard song template: lines kept whole, one type size through a
// song, never under the readable floor; and the plain fit of other contents when the song option is off.
#include "core/controllers/songbooks/song_slides.h"
#include "core/models/rendering/projected_text_layout.h"
#include "core/models/rendering/screen_plan.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/templates/standard_templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Ten blocks of two lines, as most hymns are set.
const QStringList tenCouplets{
    u"Ô combien est grand ton amour\nQui me garde nuit et jour"_s,
    u"Tu ne lâches rien de ma main\nTu m'accompagnes en chemin"_s,
    u"Quand la nuit tombe sur mes pas\nTa lumière ne s'éteint pas"_s,
    u"Dans l'épreuve et dans la douleur\nTu es le repos de mon cœur"_s,
    u"Au matin je chante ton nom\nTa bonté n'a pas d'horizon"_s,
    u"Mon âme a soif de ta présence\nTu m'entoures de ta patience"_s,
    u"Sur les eaux tu marches vers moi\nEt tu rends ferme notre foi"_s,
    u"Je déposerai mes fardeaux\nAu pied de la croix du Très-Haut"_s,
    u"Ensemble nous te louerons\nDe tout cœur nous te servirons"_s,
    u"Gloire à toi pour l'éternité\nGloire au Dieu de fidélité"_s,
};

// Short blocks and one line of 45 characters.
const QStringList longLine{
    u"Viens, Esprit\nSouffle sur nous"_s,
    u"Que ta paix descende sur chacun de nos foyers\nAmen"_s,
    u"Alléluia\nAlléluia"_s,
};

// A line no full HD zone holds at the readable floor.
const QStringList tooLong{
    u"Nous marcherons ensemble sur les chemins de la vie en chantant ta grâce qui ne finit jamais\nAmen"_s,
    u"Gloire\nà toi"_s,
};

// Puts the given blocks into a book holding one song and keeps the projected content of each of
// its slides, in slide order, so a test can lay out any slide by index.
struct SongSlides {
    Songbook book;
    std::vector<ProjectedContent> contents;

    // The id generator hands back the same guid on each call, and the title carries it too. Songs
    // that share one FittedSizes in a test are therefore given different guids.
    SongSlides(const QStringList& blocks, const QString& guid)
        : book(Songbook::create(u"Recueil"_s, {}, [guid] { return guid; }))
    {
        SongContent content;
        content.title = u"Chant "_s + guid;
        content.number = 1;
        // Incremented before use, so verses are numbered from 1.
        int n = 0;
        for (const QString& text : blocks)
            content.verses.push_back({VerseTag::verse, ++n, text});
        book.addSongFrom(content);
        const Song& song = book.song(0);
        const std::vector<SongSlide> slides = songSlides(song, 0, false);
        for (qsizetype i = 0; i < qsizetype(slides.size()); ++i)
            contents.push_back(*songSlide(song, 1, u"R"_s, slides, i, false));
    }
};

// The standard song template's text zone on a 1920 x 1080 output, as the element view sizes it.
struct Zone {
    ProjectionSettings settings;
    std::optional<double> maxSize;
    QSizeF size;

    explicit Zone(const ProjectionSettings& projection)
    {
        // The counter is behind a shared pointer so that copies of the generator continue one
        // sequence ("0", "1", "2") instead of each restarting and repeating ids.
        const SlideTemplate standard = standardTemplate(QStringLiteral("cantiques"),
            standardTemplateSettings(projection), [n = std::make_shared<int>(0)] { return QString::number((*n)++); });
        const TemplateElement& zone = standard.elements.at(0);
        // Checks must read these settings rather than the projection passed in, since they are the
        // ones handed to the layout.
        settings = zoneSettings(projection, zone);
        maxSize = zoneMaxSize(zone);
        const double p = zone.padding;
        // Padding comes off both sides of each dimension: a 1000 x 500 rectangle with a padding of
        // 10 leaves 980 x 480.
        size = zone.rect.adjusted(p, p, -p, -p).size();
    }

    // The caller owns the sizes, and so decides which layouts share earlier fits: one object
    // across calls lets a later slide reuse what an earlier one found.
    std::unique_ptr<ProjectedTextLayout> layOut(const ProjectedContent& content, FittedSizes& sizes) const
    {
        ProjectedTextInputs in;
        in.settings = settings;
        in.content = content;
        in.scale = 1;
        in.maxSize = maxSize;
        in.size = size;
        return std::make_unique<ProjectedTextLayout>(std::move(in), sizes);
    }
};

// The lines a band is drawn on: each plain line advances by its size times the line height.
int drawnLines(const ProjectedTextLayout& layout, const ProjectionSettings& settings)
{
    // With a size of 60 and a line height of 1.2 a line advances by 72, so a band 216 high counts
    // as 3 lines. Rounding absorbs small fractions in the measured height.
    return int(std::lround(layout.bandRects().at(0).height() / (layout.fontSize() * settings.lineHeight)));
}

int sourceLines(const ProjectedContent& content)
{
    // Counts the breaks in the text itself, so a couplet gives 2; more drawn lines than this means
    // that wrapping took place.
    return int(content.bands.at(0).text.count(u'\n')) + 1;
}

} // namespace

TEST(SongFit, LinesStayWholeAtOneSizeThroughASong)
{
    const Zone zone{ProjectionSettings {}};
    ASSERT_TRUE(zone.settings.songKeepLines);
    for (const auto& [name, blocks] : {std::pair{"ten couplets", tenCouplets}, std::pair{"a long line", longLine}}) {
        SCOPED_TRACE(name);
        const SongSlides song(blocks, QString::fromUtf8(name));
        // One slide per block is a premise of the checks below; a block split over two slides
        // would hide a wrap.
        ASSERT_EQ(song.contents.size(), size_t(blocks.size()));
        // Created anew for each song, so that the count after the loop concerns this song alone.
        FittedSizes sizes;
        std::optional<double> songSize;
        for (const ProjectedContent& slide : song.contents) {
            SCOPED_TRACE(slide.key.toStdString());
            const auto layout = zone.layOut(slide, sizes);
            EXPECT_TRUE(layout->keepsSongLines());
            EXPECT_GE(layout->fontSize(), 56);
            EXPECT_EQ(drawnLines(*layout, zone.settings), sourceLines(slide)) << "a lyric line wrapped";
            if (!songSize)
                songSize = layout->fontSize();
            // Compared exactly, without a tolerance: slides of one song must share a single fitted
            // size, not merely land close to each other.
            EXPECT_EQ(layout->fontSize(), *songSize) << "the size changed inside one song";
            const QRectF band = layout->bandRects().at(0);
            EXPECT_GE(band.top(), -0.5);
            EXPECT_LE(band.bottom(), zone.size.height() + 0.5);
        }
        EXPECT_EQ(sizes.size(), 1u) << "the song is fitted once, when its first slide is shown";
    }
}

TEST(SongFit, ALineTooWideAtTheFloorWrapsAtTheFloorInsideTheZone)
{
    const Zone zone{ProjectionSettings {}};
    const SongSlides song(tooLong, u"long"_s);
    FittedSizes sizes;
    for (const ProjectedContent& slide : song.contents) {
        SCOPED_TRACE(slide.key.toStdString());
        const auto layout = zone.layOut(slide, sizes);
        // Holds for the short second slide as well, because the long line brings the whole song
        // down to the floor.
        EXPECT_NEAR(layout->fontSize(), 56, 0.25);
        const QRectF band = layout->bandRects().at(0);
        EXPECT_GE(band.top(), -0.5);
        EXPECT_LE(band.bottom(), zone.size.height() + 0.5);
    }
    const auto first = zone.layOut(song.contents.front(), sizes);
    // Only the first slide has the overlong line. Its text has 2 lines, so at least 3 must be
    // drawn.
    EXPECT_GT(drawnLines(*first, zone.settings), sourceLines(song.contents.front()));
}

// Each song is fitted on its own: short lines take a larger size than the couplets, and going back to the first
// song finds its size again.
TEST(SongFit, ANewSongIsFittedOnItsOwn)
{
    const Zone zone{ProjectionSettings {}};
    FittedSizes sizes;
    const SongSlides couplets(tenCouplets, u"a"_s);
    const SongSlides shortOnes({u"Gloire\nà toi"_s, u"Amen\nAmen"_s}, u"b"_s);
    // Starts from the fourth slide on purpose: the size must come from the whole song, whichever
    // slide is shown first.
    const double first = zone.layOut(couplets.contents[3], sizes)->fontSize();
    const double second = zone.layOut(shortOnes.contents[1], sizes)->fontSize();
    EXPECT_GT(second, first);
    // Another slide of the first song, laid out after the second song, must give exactly the
    // earlier size. Three layouts thus leave two entries.
    EXPECT_EQ(zone.layOut(couplets.contents[0], sizes)->fontSize(), first);
    EXPECT_EQ(sizes.size(), 2u);
}

TEST(SongFit, WithTheSongOptionOffSongsTakeTheBisectionOfEveryText)
{
    ProjectionSettings projection;
    // Must be set before the zone is built, which reads the projection in its constructor.
    projection.songKeepLines = false;
    const Zone zone{projection};
    const SongSlides song(tenCouplets, u"off"_s);
    FittedSizes sizes;
    bool someWrapped = false;
    for (const ProjectedContent& slide : song.contents) {
        SCOPED_TRACE(slide.key.toStdString());
        const auto layout = zone.layOut(slide, sizes);
        EXPECT_FALSE(layout->keepsSongLines());
        // Stays at the minimum when no scanned size fits.
        double brute = layout->minimumSize();
        // Scans down from the maximum, so the first size that fits is the largest on a 0.05 grid,
        // found independently of the layout's own search.
        for (double z = layout->maximumSize(); z > layout->minimumSize(); z -= 0.05)
            if (layout->fits(z)) {
                brute = z;
                break;
            }
        // Allows 0.25 for the layout's search plus one scan step, as the true limit may lie just
        // under 0.05 above the scanned size.
        EXPECT_NEAR(layout->fontSize(), brute, 0.25 + 0.05);
        EXPECT_EQ(sizes.find(layout->textKey()), layout->fontSize());
        // Gathered over the song, since a slide with short lines need not wrap; one wrapped slide
        // is enough.
        someWrapped = someWrapped || drawnLines(*layout, zone.settings) > sourceLines(slide);
    }
    EXPECT_TRUE(someWrapped) << "the height-led fit breaks the lyric lines the song option keeps";
}
