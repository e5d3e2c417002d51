/*
 * Compares text drawn by GlyphPictures with the same text drawn by QTextLayout itself. Each sample
 * is laid out once and painted both ways into equal black images, which are then compared pixel by
 * pixel within small limits. A second test draws twice through the shared instance and checks that
 * the repeat adds no bytes and gives an identical image.
 */
#include "core/models/rendering/glyph_pictures.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace sorel;

namespace {

struct SampleText {
    const char* name;
    QString family;
    int pixels;
    int weight;
    bool italic;
    // Applies to the first 40 characters only; laidOut gives the rest an opaque yellow.
    QColor color;
    bool underline;
};

std::unique_ptr<QTextLayout> laidOut(const SampleText& c)
{
    QFont font(c.family);
    font.setPixelSize(c.pixels);
    font.setWeight(QFont::Weight(c.weight));
    font.setItalic(c.italic);
    const QString text = QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque "
                                        "croit en lui ne périsse point.");
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextCharFormat format;
    format.setForeground(c.color);
    format.setFontUnderline(c.underline);
    // Two ranges, so that both colours of a highlighted verse are drawn.
    QTextCharFormat second = format;
    // Copied from the first format, so an underline covers both ranges while the colour differs.
    second.setForeground(QColor(255, 220, 0));
    layout->setFormats({QTextLayout::FormatRange{0, 40, format},
        QTextLayout::FormatRange{40, int(text.size()) - 40, second}});
    layout->beginLayout();
    double y = 0;
    // createLine gives an invalid line once the text is used up, which ends the loop. Lines of
    // 1700 pixels plus the offset of 40.3 in drawn stay within the image's 1920.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(1700);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

QImage drawn(const std::function<void(QPainter&)>& paint)
{
    // 32 bits per pixel, which differenceOf relies on when it reads scan lines as QRgb.
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A fractional place, as fitted text has.
    painter.translate(40.3, 25.6);
    paint(painter);
    return image;
}

struct Difference {
    double mean = 0;
    // Pixels in which some colour channel differs by more than 64 of 255.
    int far = 0;
    // Pixels of the first image that are not black, so the expected image has to be passed first.
    int inked = 0;
};

Difference differenceOf(const QImage& a, const QImage& b)
{
    Difference d;
    double total = 0;
    // Runs over the size of `a`, so `b` must be at least as large.
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The largest of the three channel differences, so white against a yellow without blue
            // counts as 255 although red is equal.
            const int delta = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            total += delta;
            d.far += delta > 64;
            d.inked += qGray(pa[x]) > 0;
        }
    }
    // Averaged over the whole image, background included, so a local error hardly moves it; `far`
    // is there to catch that.
    d.mean = total / (a.width() * a.height());
    return d;
}

} // namespace

TEST(GlyphPictures, LargeTextLooksAsTheLayoutDrawsIt)
{
    const QString sans = QStringLiteral("DejaVu Sans");
    // A family with no bold face: its bold is made by the font engine.
    const QString regularOnly = QStringLiteral("DejaVu Math TeX Gyre");
    // QFont would quietly substitute another family, and the "made bold" case would then test
    // something else.
    ASSERT_TRUE(QFontDatabase::hasFamily(regularOnly));
    const SampleText cases[] = {
        {"86 px", sans, 86, 400, false, Qt::white, false},
        {"bold 120 px", sans, 120, 700, false, Qt::white, false},
        {"italic", sans, 96, 400, true, Qt::white, false},
        {"translucent", sans, 86, 400, false, QColor(255, 255, 255, 204), false},
        {"made bold", regularOnly, 90, 700, false, Qt::white, false},
        {"underlined, drawn by the layout", sans, 86, 400, false, Qt::white, true},
        {"small, drawn by the layout", sans, 40, 400, false, Qt::white, false},
    };
    for (const SampleText& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = laidOut(c);
        const QImage expected = drawn([&](QPainter& p) { layout->draw(&p, QPointF(0, 0)); });
        const QImage pictured = drawn([&](QPainter& p) { GlyphPictures::shared().draw(p, *layout, QPointF(0, 0)); });
        const Difference d = differenceOf(expected, pictured);
        // Two empty images would agree perfectly, so a minimum of ink is required.
        EXPECT_GT(d.inked, 20000);
        EXPECT_LT(d.mean, 1.0);
        // Fewer than one inked pixel in 200 may be far off: 20 001 inked pixels allow at most 99.
        EXPECT_LT(d.far, d.inked / 200) << d.far << " of " << d.inked << " inked pixels differ";
    }
}

TEST(GlyphPictures, ALaterPaintReusesThePicturesAndDrawsTheSame)
{
    GlyphPictures& pictures = GlyphPictures::shared();
    // The instance is shared by the whole process, so pictures kept from other tests must go
    // before bytes() says anything about this layout.
    pictures.clear();
    const auto layout = laidOut({"86 px", QStringLiteral("DejaVu Sans"), 86, 400, false, Qt::white, false});
    const QImage first = drawn([&](QPainter& p) { pictures.draw(p, *layout, QPointF(0, 0)); });
    const qsizetype kept = pictures.bytes();
    EXPECT_GT(kept, 0);
    const QImage second = drawn([&](QPainter& p) { pictures.draw(p, *layout, QPointF(0, 0)); });
    EXPECT_EQ(pictures.bytes(), kept);
    EXPECT_EQ(first, second);
}
