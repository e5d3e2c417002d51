#include "core/models/spectrum/spectrum_painter.h"
#include "core/models/spectrum/spectrum_styles.h"

#include <QImage>
#include <QPainter>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace sorel {
namespace {

SpectrumLevels levelsOf(double value)
{
    SpectrumLevels levels;
    levels.current.fill(value);
    levels.peaks.fill(value);
    levels.target.fill(value);
    levels.time = 1.7;
    return levels;
}

QStringList& caughtWarnings()
{
    static QStringList warnings;
    return warnings;
}

void catchWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        caughtWarnings() << message;
}

QImage painted(const QString& style, const SpectrumLevels& levels, QSize size = QSize(480, 270))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SpectrumPaint paint;
    paint.style = style;
    paint.colors = {QColor::fromRgba(0xFFFFE29A), QColor::fromRgba(0xFFF6B44B)};
    paintSpectrum(painter, size, paint, levels);
    return image;
}

// Rows holding a pixel more opaque than `alpha`, as [first, last]; {-1, -1} for an empty picture.
std::pair<int, int> opaqueRows(const QImage& image, int alpha = 0)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alpha) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST(SpectrumPainter, EveryStyleDrawsAtSilenceAndFullLevelWithoutWarnings)
{
    // At silence the dots, the equaliser and the mountains (flat on the bottom edge) draw nothing; every other
    // style keeps a minimum shape.
    const std::set<std::string> emptyAtSilence{"points", "egaliseur", "montagnes"};
    const QtMessageHandler previous = qInstallMessageHandler(catchWarnings);
    for (const SpectrumStyle& style : spectrumStyles()) {
        const QString key = QString::fromUtf8(style.key);
        for (double level : {0.0, 1.0}) {
            const QImage image = painted(key, levelsOf(level));
            const bool drawn = opaqueRows(image).first >= 0;
            EXPECT_EQ(drawn, level > 0 || !emptyAtSilence.contains(std::string(style.key))) << style.key << " " << level;
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(caughtWarnings().isEmpty()) << caughtWarnings().join(QLatin1Char('\n')).toStdString();
}

TEST(SpectrumPainter, ShapesFollowTheLevelsInsideTheDrawingArea)
{
    // 480 x 270 at size 100, bottom: the drawing area runs from y = -10.8 to 259.2 (middle line 124.2). Silent
    // bars are pills 0.6 × their width high (0.65 × 9.2 px wide) on the bottom edge; at full level they reach the
    // top of the picture.
    const auto silent = opaqueRows(painted(QStringLiteral("barres"), levelsOf(0)), 200);
    EXPECT_GE(silent.first, 254);
    EXPECT_LE(silent.second, 259);
    EXPECT_EQ(opaqueRows(painted(QStringLiteral("barres"), levelsOf(1)), 200).first, 0);
    // Mirrored bars at silence sit on the middle line, 1.2 × their width (0.6 × 7.9 px) tall in all.
    const auto mirrored = opaqueRows(painted(QStringLiteral("miroir"), levelsOf(0)), 200);
    EXPECT_GE(mirrored.first, 120);
    EXPECT_LE(mirrored.second, 128);
    // At level 0.5 (0.45 once shaped) the equaliser lights 6 of its 14 cells of 270 / 14 px.
    const auto cells = opaqueRows(painted(QStringLiteral("egaliseur"), levelsOf(0.5)), 100);
    EXPECT_NEAR(cells.first, 259.2 - 5.82 * 270 / 14, 1.5);
    EXPECT_NEAR(cells.second, 259.2 - 0.18 * 270 / 14, 1.5);
}

TEST(SpectrumPainter, UnknownStyleDrawsAsBars)
{
    const SpectrumLevels levels = levelsOf(0.6);
    EXPECT_EQ(painted(QStringLiteral("inconnu"), levels), painted(QStringLiteral("barres"), levels));
    EXPECT_NE(painted(QStringLiteral("miroir"), levels), painted(QStringLiteral("barres"), levels));
}

TEST(SpectrumPainter, TimeDrivenStylesMoveWithTheFrameTime)
{
    for (const char* style : {"ruban", "sinus", "ondes", "aurore"}) {
        SpectrumLevels later = levelsOf(0.5);
        later.time = 2.3;
        EXPECT_NE(painted(QString::fromLatin1(style), levelsOf(0.5)), painted(QString::fromLatin1(style), later))
            << style;
    }
}

TEST(SpectrumValues, ResampledAndMirrored)
{
    SpectrumLevels levels;
    for (int b = 0; b < 64; ++b)
        levels.current[std::size_t(b)] = b < 54 ? b / 100.0 : 1.0; // the ten highest bands are never read
    const auto mean = [](int lo, int hi) { return std::pow((lo + hi - 1) / 2.0 / 100.0, 1.15); };

    const QList<double> three = spectrumValues(levels, 3, false);
    ASSERT_EQ(three.size(), 3);
    EXPECT_NEAR(three[0], mean(0, 18), 1e-12);
    EXPECT_NEAR(three[2], mean(36, 54), 1e-12);

    const QList<double> five = spectrumValues(levels, 5, true);
    EXPECT_EQ(five, QList<double>({three[2], three[1], three[0], three[1], three[2]}));
    const QList<double> two = spectrumValues(levels, 2, false);
    EXPECT_EQ(spectrumValues(levels, 4, true), QList<double>({two[1], two[0], two[0], two[1]}));

    // More slots than bands: each slot still reads at least one band.
    EXPECT_EQ(spectrumValues(levels, 108, false).size(), 108);
    SpectrumLevels peaks;
    peaks.peaks.fill(1);
    EXPECT_EQ(spectrumValues(peaks, 4, false, true), QList<double>(4, 1.0));
    EXPECT_EQ(spectrumValues(peaks, 4, false), QList<double>(4, 0.0));
}

TEST(SpectrumValues, DrawingArea)
{
    const QSizeF box(1000, 500);
    EXPECT_EQ(spectrumDrawingArea(box, 100, SpectrumPlacement::bottom), QRectF(40, -20, 920, 500));
    EXPECT_EQ(spectrumDrawingArea(box, 50, SpectrumPlacement::top), QRectF(40, 20, 920, 250));
    EXPECT_EQ(spectrumDrawingArea(box, 50, SpectrumPlacement::center), QRectF(40, 125, 920, 250));
    EXPECT_EQ(spectrumDrawingArea(box, 50, SpectrumPlacement::bottom), QRectF(40, 230, 920, 250));
}

} // namespace
} // namespace sorel
