/*
 * Draws large text by copying kept images of single glyphs and hands the rest to Qt's own text
 * drawing. Both ways in, for a whole layout and for one run, test the painter and the text first.
 * What passes goes glyph by glyph through one routine that splits the device position into a whole
 * pixel and eighths, then fetches or fills the image for that font, glyph, colour and step. The
 * hash of images and its byte count are shared between threads and are read and changed only under
 * the mutex.
 */
#include "core/models/rendering/glyph_pictures.h"

#include <QGlyphRun>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace sorel {

namespace {

// One colour per range, no lines or backgrounds, the whole text covered: what pictures of glyphs draw alike.
bool drawableFromPictures(const QTextLayout& layout)
{
    // Ranges must follow one another from 0 without gap or overlap: 0–5 then 5–9 covers nine
    // characters. Text with no format ranges fails the last test, so the layout draws it.
    int covered = 0;
    for (const QTextLayout::FormatRange& range : layout.formats()) {
        const QTextCharFormat& f = range.format;
        if (range.start != covered || f.fontUnderline() || f.fontStrikeOut() || f.fontOverline()
            || f.hasProperty(QTextFormat::BackgroundBrush) || f.hasProperty(QTextFormat::TextOutline)
            || (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::SolidPattern))
            return false;
        covered = range.start + range.length;
    }
    return covered >= layout.text().size();
}

QString fontKey(const QRawFont& raw)
{
    // Runs with equal keys share pictures, so the size is written to nine digits to keep close
    // sizes apart.
    return raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.pixelSize(), 'g', 9) + u'|'
        + QString::number(raw.weight()) + u'|' + QString::number(int(raw.style()));
}

// A device coordinate to the nearest eighth of a pixel: the whole pixel and the eighths beyond it.
std::pair<int, int> inEighths(double v)
{
    // Rounding down, not towards zero, keeps the eighths in 0 to 7 left of the origin too: -0.3
    // becomes -2 eighths, which is pixel -1 and step 6. A value of 10.97 rounds up to pixel 11,
    // step 0.
    const auto eighths = static_cast<long long>(std::floor(v * GlyphPictures::steps + 0.5));
    const auto pixel = static_cast<long long>(std::floor(double(eighths) / GlyphPictures::steps));
    return {int(pixel), int(eighths - pixel * GlyphPictures::steps)};
}

} // namespace

GlyphPictures& GlyphPictures::shared()
{
    static GlyphPictures cache;
    return cache;
}

namespace {

bool movesOnly(const QPainter& painter)
{
    // The two transforms differ when a window, viewport or device scale is also at work. Pictures
    // are placed with the world transform reset, which lands right only when that transform is the
    // whole mapping.
    const QTransform device = painter.deviceTransform();
    return device.type() <= QTransform::TxTranslate && device == painter.worldTransform();
}

} // namespace

void GlyphPictures::draw(QPainter& painter, const QTextLayout& layout, QPointF origin)
{
    if (!movesOnly(painter) || !drawableFromPictures(layout)) {
        layout.draw(&painter, origin);
        return;
    }
    struct Run {
        QGlyphRun run;
        QRgb color;
    };
    std::vector<Run> runs;
    double largest = 0;
    for (const QTextLayout::FormatRange& range : layout.formats()) {
        // A range without its own brush takes the painter's pen colour, as the layout's drawing
        // does.
        const QRgb color = range.format.hasProperty(QTextFormat::ForegroundBrush)
            ? range.format.foreground().color().rgba()
            : painter.pen().color().rgba();
        for (const QGlyphRun& run : layout.glyphRuns(range.start, range.length)) {
            largest = std::max(largest, run.rawFont().pixelSize());
            runs.push_back({run, color});
        }
    }
    // One run above the limit sends the whole layout to pictures, smaller runs included. With no
    // runs `largest` stays 0 and the layout draws.
    if (largest <= largeTextPixels) {
        layout.draw(&painter, origin);
        return;
    }
    for (const Run& r : runs)
        drawPictured(painter, origin, r.run, r.color);
}

void GlyphPictures::drawRun(QPainter& painter, QPointF origin, const QGlyphRun& run, const QColor& color)
{
    if (!movesOnly(painter) || run.rawFont().pixelSize() <= largeTextPixels || run.underline() || run.overline()
        || run.strikeOut()) {
        painter.save();
        painter.setPen(color);
        painter.drawGlyphRun(origin, run);
        painter.restore();
        return;
    }
    drawPictured(painter, origin, run, color.rgba());
}

void GlyphPictures::drawPictured(QPainter& painter, QPointF origin, const QGlyphRun& run, QRgb color)
{
    // Read before the world transform is reset below, since the glyph positions still need the
    // painter's move.
    const QTransform device = painter.deviceTransform();
    painter.save();
    painter.setWorldTransform(QTransform());
    const QRawFont raw = run.rawFont();
    Key key{fontKey(raw), 0, color, {}};
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QPointF at = device.map(origin + positions[i]);
        const auto [x, stepX] = inEighths(at.x());
        const auto [y, stepY] = inEighths(at.y());
        key.glyph = glyphs[i];
        key.step = QPoint(stepX, stepY);
        const Picture p = picture(key, raw);
        // A glyph without an outline, such as a space, has a null image.
        if (!p.image.isNull())
            painter.drawImage(QPoint(x, y) + p.offset, p.image);
    }
    painter.restore();
}

GlyphPictures::Picture GlyphPictures::picture(const Key& key, const QRawFont& raw)
{
    {
        const QMutexLocker lock(&mutex_);
        const auto found = pictures_.constFind(key);
        if (found != pictures_.cend())
            return *found;
    }
    // Filled outside the lock: two threads may fill one glyph at once, and both pictures are the same.
    Picture made;
    const QPainterPath path = raw.pathForGlyph(key.glyph);
    if (!path.isEmpty()) {
        const QPointF within(double(key.step.x()) / steps, double(key.step.y()) / steps);
        // The box is rounded outwards, with one pixel more on each side for soft edges. An outline
        // from 0.5 to 20.2 at step 2 spans 0.75 to 20.45, so the picture runs from -1 to 22 and
        // its offset is -1.
        const QRect box = path.boundingRect().translated(within).toAlignedRect().adjusted(-1, -1, 1, 1);
        made.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before the glyph is blended
        // in.
        made.image.fill(Qt::transparent);
        made.offset = box.topLeft();
        QPainter p(&made.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(within - QPointF(box.topLeft()));
        p.fillPath(path, QColor::fromRgba(key.color));
    }
    const QMutexLocker lock(&mutex_);
    // Another thread may have stored this glyph meanwhile; returning here keeps its bytes from
    // being counted twice.
    if (pictures_.contains(key))
        return made;
    // Everything is dropped at once, with no order of use kept. Pictures already handed out stay
    // valid, because they are returned by value and QImage shares its pixels by reference count.
    if (bytes_ + made.image.sizeInBytes() > maxBytes) {
        pictures_.clear();
        bytes_ = 0;
    }
    bytes_ += made.image.sizeInBytes();
    pictures_.insert(key, made);
    return made;
}

qsizetype GlyphPictures::bytes() const
{
    const QMutexLocker lock(&mutex_);
    return bytes_;
}

void GlyphPictures::clear()
{
    const QMutexLocker lock(&mutex_);
    pictures_.clear();
    bytes_ = 0;
}

} // namespace sorel
