// The italics of an imported song file reach the audience: the song slide carries them as markup and the
// projected text draws them slanted.
#include "core/controllers/songbooks/song_slides.h"
#include "core/models/markup/markup.h"
#include "core/models/rendering/projected_text_layout.h"
#include "core/models/songbooks/songbook.h"
#include "core/services/importers/song_import.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// The verse marks its words only with the name "it"; what that means stands in the format block,
// as an escaped em pair. The importer has to join the two for the slide to come out with i tags.
const char* const quietSong = R"(<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8">
  <properties><titles><title>Paix du soir</title></titles></properties>
  <format><tags application="Chorale">
    <tag name="it"><open>&lt;em&gt;</open><close>&lt;/em&gt;</close></tag>
  </tags></format>
  <lyrics>
    <verse name="v1"><lines><tag name="it">Doucement, sans instrument</tag></lines></verse>
  </lyrics>
</song>)";

// Each call lays out with its own FittedSizes, so no fitted size carries over from one drawing to
// the next.
QImage drawn(const ProjectedContent& content)
{
    ProjectedTextInputs in;
    in.settings.showTitle = false;
    in.settings.shadow = false;
    // One fixed size for both drawings: only the slant tells them apart.
    in.settings.autoSize = false;
    in.content = content;
    in.size = QSizeF(1200, 300);
    in.scale = 1200.0 / 1920;
    FittedSizes sizes;
    const ProjectedTextLayout layout(std::move(in), sizes);
    QImage image(1200, 300, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the ink test takes bright pixels as text, so the
    // ground must be black.
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    layout.paint(painter);
    return image;
}

// The rows of pixels that hold ink in either picture and differ between them.
int differingInkRows(const QImage& a, const QImage& b)
{
    int rows = 0;
    for (int y = 0; y < a.height(); ++y) {
        bool ink = false, differs = false;
        for (int x = 0; x < a.width(); ++x) {
            // Reads b at a's coordinates, so b must be at least as large as a.
            const int ga = qGray(a.pixel(x, y)), gb = qGray(b.pixel(x, y));
            ink = ink || ga > 128 || gb > 128;
            differs = differs || std::abs(ga - gb) > 64;
        }
        // Ink and difference may come from different columns of the row. Grey 100 against 0
        // differs by 100, yet the row counts only if some pixel in it exceeds 128.
        rows += ink && differs;
    }
    return rows;
}

} // namespace

TEST(SongFormatting, AnImportedItalicRunIsDrawnItalic)
{
    const std::vector<ImportedSong> imported
        = songFormatFor(u"xml"_s).readText(QString::fromUtf8(quietSong), u"paix"_s);
    // Stops the test here, since imported[0] is read below.
    ASSERT_EQ(imported.size(), 1u);
    Songbook book = Songbook::create(u"Recueil"_s, {}, [] { return u"S"_s; });
    const Song& song = book.addSongFrom(imported[0].content());
    const std::vector<SongSlide> slides = songSlides(song, 0, false);
    const std::optional<ProjectedContent> italic = songSlide(song, 1, u"R"_s, slides, 0, false);
    ASSERT_TRUE(italic);
    ASSERT_TRUE(italic->bands.at(0).styled);
    EXPECT_EQ(italic->bands[0].text, u"<i>Doucement, sans instrument</i>"_s);

    ProjectedContent roman = *italic;
    // The copy keeps the same words but drops the markup, the styled flag and the marked-up scene
    // text, leaving slant as the only difference to draw.
    roman.bands[0].text = stripMarkup(roman.bands[0].text);
    roman.bands[0].styled = false;
    roman.sceneTexts = {roman.bands[0].text};
    const QImage slanted = drawn(*italic), upright = drawn(roman);
    // The control: were two drawings of the same content to differ, the rows counted next would
    // prove nothing about italics.
    EXPECT_EQ(differingInkRows(upright, drawn(roman)), 0) << "a drawing repeats itself";
    EXPECT_GT(differingInkRows(slanted, upright), 0) << "the italics are drawn as roman";
}
