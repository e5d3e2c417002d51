// Effect elements: how many items each effect draws, which name draws what, and frames that depend on nothing
// but the moment, the element and the scale.
#include "core/models/rendering/effect_painter.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Names are matched exactly, so spelling and case matter. The motion test walks this list, so each
// name here must draw something at 1234 ms and look different at 2500 ms with the element's
// default speed.
const char* const allEffects[] = {"liquide", "rubans", "vagues", "aurore", "particules", "bokeh", "rayons",
    "etoiles", "confettis", "points", "lignes", "grille", "cercles"};

// Sets only the effect name, leaving speed, density and colours at the element's defaults. The 640
// x 360 box at scale 0.5 gives the 320 x 180 frame that frameOf draws by default.
TemplateElement effectElement(const char* effect)
{
    TemplateElement e(QStringLiteral("e"), ElementType::effect, QRectF(0, 0, 640, 360));
    e.effect = QString::fromUtf8(effect);
    return e;
}

QImage frameOf(const TemplateElement& element, double ms, QSize size = QSize(320, 180), double scale = 0.5)
{
    // An image without area is null and cannot be painted on, so an empty size gets an 8 x 8
    // canvas. The painter below still receives the real size, such as 320 x 0.
    QImage image(size.isEmpty() ? QSize(8, 8) : size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill, two equal frames could hash
    // differently and blank() could see leftover pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EffectPainter{element, ms, scale}.paint(painter, size);
    return image;
}

// Hashes the raw pixel bytes, so a difference in a single pixel changes the digest. At 32 bits a
// pixel the rows need no padding, so no stray bytes enter the hash.
QByteArray digestOf(const QImage& image)
{
    return QCryptographicHash::hash(
        QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Sha256);
}

bool blank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0)
                return false;
    return true;
}

} // namespace

TEST(EffectPainter, ItemCountsPerDensity)
{
    struct Row {
        EffectKind kind;
        int atZero;
        int atOne;
        int atHundred;
    };
    // Densities 0 and 100 show the floor and the ceiling: confetti goes 5, 90, 400 rather than 0,
    // 90, 9000. Pattern counts no items at any density, although its effects do draw.
    const Row rows[] = {
        {EffectKind::liquid, 4, 6, 9},
        {EffectKind::confetti, 5, 90, 400},
        {EffectKind::stars, 10, 160, 600},
        {EffectKind::rays, 3, 9, 30},
        {EffectKind::bokeh, 3, 22, 80},
        {EffectKind::particles, 5, 60, 300},
        {EffectKind::aurora, 3, 4, 7},
        {EffectKind::waves, 3, 4, 7},
        // 1.5 + 3 = 4.5 rounds up.
        {EffectKind::ribbons, 3, 5, 8},
        {EffectKind::pattern, 0, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(effectItemCount(row.kind, 0), row.atZero) << int(row.kind);
        EXPECT_EQ(effectItemCount(row.kind, 1), row.atOne) << int(row.kind);
        EXPECT_EQ(effectItemCount(row.kind, 100), row.atHundred) << int(row.kind);
    }
}

TEST(EffectPainter, NamesChooseTheirDrawingAndAnyOtherDrawsLiquid)
{
    EXPECT_EQ(effectKindOf(QStringLiteral("etoiles")), EffectKind::stars);
    EXPECT_EQ(effectKindOf(QStringLiteral("cercles")), EffectKind::pattern);
    EXPECT_EQ(effectKindOf(QStringLiteral("Etoiles")), EffectKind::liquid);
    EXPECT_EQ(effectKindOf(QString()), EffectKind::liquid);

    // The fallback is checked on the finished picture too, not just on the kind: an unknown or
    // empty name must match liquid pixel for pixel.
    const QByteArray liquid = digestOf(frameOf(effectElement("liquide"), 1500));
    EXPECT_EQ(digestOf(frameOf(effectElement("inconnu"), 1500)), liquid);
    EXPECT_EQ(digestOf(frameOf(effectElement(""), 1500)), liquid);
}

TEST(EffectPainter, OneMomentGivesOnePictureAndTimeMovesIt)
{
    for (const char* name : allEffects) {
        const TemplateElement e = effectElement(name);
        const QImage first = frameOf(e, 1234);
        EXPECT_EQ(digestOf(frameOf(e, 1234)), digestOf(first)) << name;
        EXPECT_NE(digestOf(frameOf(e, 2500)), digestOf(first)) << name << " does not move";
        EXPECT_FALSE(blank(first)) << name << " drew nothing";
    }
    // Sizes of stars, particles, confetti and pattern gaps follow the output's scale.
    for (const char* name : {"etoiles", "particules", "confettis", "points"})
        EXPECT_NE(digestOf(frameOf(effectElement(name), 1234, QSize(320, 180), 1)),
            digestOf(frameOf(effectElement(name), 1234, QSize(320, 180), 0.5)))
            << name << " ignores the scale";
}

TEST(EffectPainter, SpeedZeroFreezesAndAnEmptyBoxDrawsNothing)
{
    TemplateElement frozen = effectElement("confettis");
    frozen.speed = 0;
    // At speed 0 the moment must drop out entirely, so frames a minute apart are identical.
    EXPECT_EQ(digestOf(frameOf(frozen, 0)), digestOf(frameOf(frozen, 60000)));

    const QImage empty = frameOf(effectElement("liquide"), 1000, QSize(320, 0));
    EXPECT_TRUE(blank(empty));
}

TEST(EffectPainter, TransparentColoursTakeTheirDefaultsAndOthersAreUsedWithTheirAlpha)
{
    TemplateElement unset = effectElement("bokeh");
    TemplateElement defaults = unset;
    defaults.fill = 0xFF6A3DFF;
    defaults.fill2 = 0xFFFF4F9A;
    defaults.stroke = 0xFF2EC5FF;
    // The unset element keeps its own three colours; spelling out the opaque defaults must give
    // the same picture, so changing a default in the painter means changing it here.
    EXPECT_EQ(digestOf(frameOf(unset, 800)), digestOf(frameOf(defaults, 800)));

    // A half-transparent green draws the grid's lines half as strong.
    TemplateElement grid = effectElement("grille");
    grid.fill = 0x8000FF00;
    // Speed 0 at moment 0 holds the grid still, and scale 1 fixes its gaps, so x = 64 falls on a
    // line and (32, 32) in an empty cell.
    grid.speed = 0;
    const QImage lines = frameOf(grid, 0, QSize(200, 200), 1);
    const QColor onLine = lines.pixelColor(64, 100);
    EXPECT_EQ(onLine.red(), 0);
    // Alpha 0x80 is 128; the margin of 2 leaves room for rounding in the premultiplied format.
    EXPECT_NEAR(onLine.alpha(), 128, 2);
    EXPECT_EQ(lines.pixelColor(32, 32).alpha(), 0);
}
