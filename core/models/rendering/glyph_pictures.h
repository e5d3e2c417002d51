// Large text drawn from pictures of its glyphs, kept for the whole process.
//
// The raster paint engine caches glyph images up to 64 pixels only; above that it fills every glyph's outline on
// every paint, which costs a projected verse at 86 px about ten times its cached cost, once per output window.
// Here each glyph is filled once per font, colour and eighth-of-a-pixel position, into a picture of its own, and every
// later paint of that glyph (the next slide, the other windows) is a small copy. Smaller text, text under a
// transform that is more than a move, and text with lines or backgrounds (underline, strike-out, highlight) are
// drawn by the layout itself, as before.
#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointF>

class QColor;
class QGlyphRun;
class QPainter;
class QRawFont;
class QTextLayout;

namespace sorel {

class GlyphPictures {
public:
    // Above this effective pixel size the raster engine stops caching glyphs.
    static constexpr double largeTextPixels = 64;
    // Glyphs are placed to the nearest eighth of a pixel, each place with a picture of its own.
    static constexpr int steps = 8;
    // The pictures kept before the cache is emptied and starts again.
    static constexpr qsizetype maxBytes = 48 * 1024 * 1024;

    // The one cache of the process: every window's text shares it.
    static GlyphPictures& shared();

    // Draws `layout` at `origin`, as `layout.draw(&painter, origin)` would. Safe from several render threads.
    void draw(QPainter& painter, const QTextLayout& layout, QPointF origin);
    // Draws one run of glyphs in `color`, as `drawGlyphRun` with that pen would; a run with lines is drawn so.
    void drawRun(QPainter& painter, QPointF origin, const QGlyphRun& run, const QColor& color);

    qsizetype bytes() const;
    void clear();

private:
    struct Key {
        QString font;
        quint32 glyph;
        QRgb color;
        // The glyph's place within its pixel, in steps across and down.
        QPoint step;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed)
        {
            return qHashMulti(seed, key.font, key.glyph, key.color, key.step.x(), key.step.y());
        }
    };
    struct Picture {
        QImage image;
        QPoint offset;
    };
    void drawPictured(QPainter& painter, QPointF origin, const QGlyphRun& run, QRgb color);
    Picture picture(const Key& key, const QRawFont& raw);

    mutable QMutex mutex_;
    QHash<Key, Picture> pictures_;
    qsizetype bytes_ = 0;
};

} // namespace sorel
