/*
 * Turns one laid-out system into painter calls and reports where the system mark labels land.
 * `paintSolfaGrid` wraps a short-lived painter object that asks the layout for each rectangle at
 * the given width, so no grid geometry is worked out twice. Labels, braces and the marks row come
 * first, then each measure in the order strip, chords, cells, borders. Text goes through faces
 * held at one base size and scaled on drawing, which keeps measured and drawn widths in step at
 * any zoom. The mark labels come from one shared helper, so callers that place or hit them see the
 * same boxes as the drawing uses.
 */
#include "core/models/solfa/solfa_grid_painter.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_fonts.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/models/solfa/solfa_marks.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace sorel {

namespace {

// Every face is drawn at this pixel size and scaled to the size asked for.
constexpr double basePixels = 64;

// One text style: a face at the base size and its metrics.
struct Face {
    // Must stay declared before `metrics`, which is constructed from it: members initialise in
    // declaration order.
    QFont font;
    QFontMetricsF metrics;

    Face(const QString& family, int weight, bool italic)
        : font(makeFont(family, weight, italic))
        , metrics(font)
    {
    }

    // With hinting off, glyph advances are not snapped to the pixel grid, so widths measured at
    // the base size scale linearly to other sizes.
    static QFont makeFont(const QString& family, int weight, bool italic)
    {
        QFont font(solfaInstalledFamily(family));
        font.setPixelSize(int(basePixels));
        font.setWeight(QFont::Weight(weight));
        font.setItalic(italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(true);
        return font;
    }

    // Width at `size` by proportion: a text 128 wide at the base size of 64 is 32 wide at size 16.
    // `draw` scales by the same ratio, so right-aligned and centred text lands where it was
    // measured.
    double advance(const QString& text, double size) const
    {
        return metrics.horizontalAdvance(text) * size / basePixels;
    }

    // One line from `left`, vertically centred on `centreY`, never clipped.
    void draw(QPainter& painter, double left, double centreY, const QString& text, double size) const
    {
        const double k = size / basePixels;
        const QTransform base = painter.transform();
        // Scales first, then moves the origin to (`left`, `centreY`), then applies the caller's
        // transform, so a zoomed or translated painter still works.
        painter.setTransform(QTransform(k, 0, 0, k, left, centreY) * base);
        painter.setFont(font);
        // Centres the ascent-to-descent box on y = 0. With ascent 60 and descent 16 the baseline
        // is at 22, so the box runs from -38 to 38.
        const double baseline = (metrics.ascent() - metrics.descent()) / 2;
        painter.drawText(QPointF(0, baseline), text);
        painter.setTransform(base);
    }
};

// The three styles of the marks row's labels.
struct MarkFaces {
    Face dynamic{solfaFallbackFamily, 700, true};
    Face tempo{solfaFallbackFamily, 800, false};
    Face other{solfaFallbackFamily, 400, true};

    // The face of a mark and its size at scale 1: codes the table lacks and free texts take the plain italic.
    std::pair<const Face*, double> of(const SolfaMark& mark) const
    {
        const SolfaMarkDef* def = solfaMarkDef(mark.code);
        const SolfaMarkKind kind = def ? def->kind : SolfaMarkKind::text;
        if (kind == SolfaMarkKind::dynamic || kind == SolfaMarkKind::dynamicChange)
            return {&dynamic, 11.5};
        if (kind == SolfaMarkKind::tempo)
            return {&tempo, 10.5};
        return {&other, 10};
    }
};

// Walks beat by beat so that marks on the same beat queue up left to right in stored order. Boxes
// are as wide as their text and may run past the beat.
std::vector<SolfaMarkLabel> markLabels(const SolfaGridLayout& layout, double width, const MarkFaces& faces)
{
    std::vector<SolfaMarkLabel> labels;
    if (layout.sizes().marksRow <= 0)
        return labels;
    const double scale = layout.options().scale;
    for (int m = 0; m < layout.measureCount(); ++m) {
        const QList<SolfaMark>& marks = layout.system().measures[std::size_t(m)].marks;
        for (int b = 0; b < layout.beatCount(m); ++b) {
            const QRectF beat = layout.marksRect(m, b, width);
            double left = beat.left() + 2;
            for (int i = 0; i < int(marks.size()); ++i) {
                const SolfaMark& mark = marks[i];
                const QString text = mark.label();
                if (mark.beat != b || !isSolfaSystemMark(mark) || text.isEmpty())
                    continue;
                const auto [face, size] = faces.of(mark);
                const double advance = face->advance(text, size * scale);
                // `i` is the index into the measure's full mark list, not a count of the labels
                // shown, so it still finds the mark after others were skipped.
                labels.push_back({m, i, mark, text, QRectF(left, beat.top(), advance, beat.height())});
                left += advance + 6;
            }
        }
    }
    return labels;
}

// Built once per paint. Notes and lyrics take the families of the score's typography; the rest use
// the fallback family.
struct Faces {
    MarkFaces marks;
    Face notes;
    Face lyrics;
    Face boldLyrics;
    Face chords;
    Face plain;
    Face bold;
    Face boldItalic;

    explicit Faces(const SolfaGridLayout& layout)
        : notes(layout.typography().notesFont,
              layout.typography().notesBold || layout.options().boldNotes ? 700 : 400, false)
        , lyrics(layout.typography().lyricsFont, 400, layout.typography().lyricsItalic)
        , boldLyrics(layout.typography().lyricsFont, 700, layout.typography().lyricsItalic)
        , chords(solfaFallbackFamily, 800, false)
        , plain(solfaFallbackFamily, 400, false)
        , bold(solfaFallbackFamily, 700, false)
        , boldItalic(solfaFallbackFamily, 700, true)
    {
    }
};

// Joins the measure's signs in a fixed order: segno, key, bc, fine, jump. A segno value of "S"
// gives the bare sign, while "S2" gives the sign followed by 2. A jump other than "DC" reads as
// D.S.
QString stripItems(const SolfaMeasure& measure, int transpose)
{
    QStringList items;
    if (measure.segno)
        items << QStringLiteral("\U0001D10B") + (*measure.segno == u"S" ? QString() : measure.segno->mid(1));
    if (measure.keyChange)
        items << QStringLiteral("Do = ") + transposedKey(*measure.keyChange, transpose);
    if (measure.bc)
        items << QString::number(*measure.bc) + u't';
    if (measure.fine)
        items << QStringLiteral("Fine");
    if (measure.jump)
        items << (*measure.jump == u"DC" ? QStringLiteral("D.C.") : QStringLiteral("D.S."));
    return items.join(QStringLiteral("  "));
}

// A line 1 px wide whose left edge is at `x`.
void vline(QPainter& painter, double x, double top, double bottom, const QColor& colour)
{
    painter.fillRect(QRectF(x, top, 1, bottom - top), colour);
}

void paintBarline(QPainter& painter, const QRectF& box, const QString& kind, double scale, const QColor& colour)
{
    const double w = box.width();
    if (kind == u"double") {
        vline(painter, box.left() + w - 1, box.top(), box.bottom(), colour);
        vline(painter, box.left() + w - 4 * scale - 0.5, box.top(), box.bottom(), colour);
        return;
    }
    painter.fillRect(QRectF(box.left() + w - 3.2 * scale, box.top(), 3.2 * scale, box.height()), colour);
    vline(painter, box.left() + w - 3.2 * scale - 3 * scale - 0.5, box.top(), box.bottom(), colour);
}

void paintFermata(QPainter& painter, const QRectF& box, const QColor& ink)
{
    const double w = box.width();
    const double h = box.height();
    QPainterPath arc;
    // The ellipse is 1.7 h tall from 0.1 h down, so its centre lies at 0.95 h and the upper half
    // alone fits the box. The sweep of -180 from the left end runs clockwise over the top.
    const QRectF ellipse(box.left() + 0.05 * w, box.top() + 0.1 * h, 0.9 * w, 1.7 * h);
    arc.arcMoveTo(ellipse, 180);
    arc.arcTo(ellipse, 180, -180);
    // The minimum widths here and for the dot keep the sign visible when the box is very small.
    QPen pen(ink, std::max(0.14 * h, 1.2));
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(arc, pen);
    const double r = std::max(0.13 * h, 1.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(box.left() + 0.5 * w, box.top() + 0.82 * h), r, r);
    painter.setBrush(Qt::NoBrush);
}

class GridPainter {
public:
    // Keeps references to the painter and layout, so both must outlive this object; palette and
    // sizes are copied.
    GridPainter(QPainter& painter, const SolfaGridLayout& layout, double width, const SolfaGridPalette& palette)
        : p_(painter)
        , layout_(layout)
        , width_(width)
        , palette_(palette)
        , sizes_(layout.sizes())
        , faces_(layout)
    {
    }

    void paint()
    {
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        labels();
        braces();
        for (const SolfaMarkLabel& label : markLabels(layout_, width_, faces_.marks)) {
            const auto [face, size] = faces_.marks.of(label.mark);
            text(*face, label.box.left(), label.box.center().y(), label.text, size * layout_.options().scale,
                palette_.ink);
        }
        for (int m = 0; m < layout_.measureCount(); ++m)
            measure(m);
    }

private:
    // Sets the pen on each call, so it does not matter that other steps, such as the fermata,
    // leave a different pen behind.
    void text(const Face& face, double left, double centreY, const QString& value, double size, const QColor& colour)
    {
        if (value.isEmpty())
            return;
        p_.setPen(colour);
        face.draw(p_, left, centreY, value, size);
    }

    void labels()
    {
        const double size = 10 * layout_.options().scale;
        for (int r = 0; r < int(layout_.rows().size()); ++r) {
            const QRectF box = layout_.labelRect(r);
            const QString& label = layout_.rows()[std::size_t(r)].label;
            if (box.isEmpty() || label.isEmpty())
                continue;
            // Right-aligned against the label column's edge by subtracting the measured width.
            text(faces_.plain, box.right() - faces_.plain.advance(label, size), box.center().y(), label, size,
                palette_.muted);
        }
    }

    void braces()
    {
        if (!layout_.braced())
            return;
        QPen pen(palette_.ink, 1.2 * layout_.options().scale);
        for (bool right : {false, true}) {
            const QRectF box = layout_.braceRect(right, width_);
            // The path is built from the origin, so it has to be moved to the box before stroking.
            p_.strokePath(solfaBracePath(box.size(), right).translated(box.topLeft()), pen);
        }
    }

    void measure(int m)
    {
        const SolfaMeasure& measure = layout_.system().measures[std::size_t(m)];
        strip(m, measure);
        if (sizes_.chordRow > 0)
            for (const auto& [beat, chord] : measure.chords) {
                const QRectF box = layout_.chordRect(m, beat, width_);
                // Beats after the first start with a separator, so the chord is moved past it to
                // line up with the note text below. A chord whose beat yields a null rectangle is
                // skipped.
                if (!box.isNull())
                    text(faces_.chords, box.left() + (beat == 0 ? 2 : sizes_.separator + 2), box.center().y(), chord,
                        0.82 * sizes_.notes, palette_.ink);
            }
        cells(m, measure);
        // Borders come last so that their lines lie over cell text that runs to the measure's
        // edge.
        borders(m, measure);
    }

    void strip(int m, const SolfaMeasure& measure)
    {
        const QRectF box = layout_.stripRect(m, width_);
        const double scale = layout_.options().scale;
        const double size = 9 * scale;
        // A volta is drawn as a bracket, one line along the top and one down the left edge, with
        // its number tucked into the corner.
        if (measure.volta) {
            p_.fillRect(QRectF(box.left(), box.top(), box.width(), 1), palette_.line);
            p_.fillRect(QRectF(box.left(), box.top(), 1, box.height()), palette_.line);
            text(faces_.bold, box.left() + 3 * scale, box.top() + size * 0.6, QString::number(*measure.volta) + u'.',
                size, palette_.ink);
        }
        // `value` gives an empty string past the end of the list, which `text` then ignores, so a
        // short label list is fine.
        const QString label = layout_.options().measureLabels.value(m);
        text(faces_.plain, box.center().x() - faces_.plain.advance(label, size) / 2, box.center().y(), label, size,
            palette_.muted);
        const QString items = stripItems(measure, layout_.transpose());
        text(faces_.bold, box.right() - 2 - faces_.bold.advance(items, size), box.top() + size * 0.6, items, size,
            palette_.ink);
    }

    // Each measure draws its left line, which also closes the measure before it. The right edge is
    // drawn just for a measure with its own barline or for the last one. A stored barline wins
    // over the automatic "end" of the score's last system.
    void borders(int m, const SolfaMeasure& measure)
    {
        const QRectF block = layout_.rowsBlockRect(m, width_);
        vline(p_, block.left(), block.top(), block.bottom(), palette_.line);
        const bool last = m + 1 == layout_.measureCount();
        QString kind = measure.barline.value_or(QString());
        if (kind.isEmpty() && last && layout_.lastSystem())
            kind = QStringLiteral("end");
        if (!kind.isEmpty())
            paintBarline(p_, block, kind, layout_.options().scale, palette_.line);
        else if (last)
            vline(p_, block.right() - 1, block.top(), block.bottom(), palette_.line);
    }

    void cells(int m, const SolfaMeasure& measure)
    {
        for (int r = 0; r < int(layout_.rows().size()); ++r) {
            const SolfaGridRow& row = layout_.rows()[std::size_t(r)];
            const bool voiceRow = !row.row.verse;
            const Face& face = voiceRow ? faces_.notes : (row.bold ? faces_.boldLyrics : faces_.lyrics);
            // `f` is the full text size of the row; the separators, marks and shrinking in `cell`
            // are all derived from it.
            const double f = voiceRow ? sizes_.notes : sizes_.lyrics;
            for (int b = 0; b < layout_.beatCount(m); ++b)
                cell(r, m, b, measure, row, face, f);
        }
    }

    void cell(int r, int m, int b, const SolfaMeasure& measure, const SolfaGridRow& row, const Face& face, double f)
    {
        const bool voiceRow = !row.row.verse;
        const QRectF cellBox = layout_.cellRect(r, m, b, width_);
        const QRectF body = layout_.bodyRect(r, m, b, width_);
        const double centreY = body.center().y();
        if (voiceRow && b > 0) {
            // The half-measure beat gets a thin upright line in place of the colon. With N = 20
            // the separator is 11 wide, so the line starts 5 px in and is 18 px tall, centred on
            // the row.
            if (measure.half == b)
                p_.fillRect(QRectF(cellBox.left() + sizes_.separator / 2 - 0.5, centreY - 0.45 * f, 1, 0.9 * f),
                    palette_.ink);
            else
                text(face, cellBox.left() + (sizes_.separator - face.advance(QStringLiteral(":"), f)) / 2, centreY,
                    QStringLiteral(":"), f, palette_.ink);
        }
        const QPointF origin(body.left() + 2, body.top());
        const QString value = layout_.cellText(r, m, b);
        // An empty note cell does not end the work here: it can still carry a fermata, marks or a
        // slur below.
        if (value.isEmpty()) {
            if (voiceRow && layout_.options().editing) {
                p_.setOpacity(0.5);
                text(face, origin.x(), centreY, QStringLiteral("·"), f, palette_.muted);
                p_.setOpacity(1);
            }
        } else {
            double size = f;
            const double room = body.width() - 2;
            const double natural = face.advance(value, f);
            // Text too wide for its cell is shrunk to fit: at size 20, a natural width of 50 in a
            // room of 40 gives size 16. Text that may spill keeps its full size and runs on. The
            // `room > 0` test keeps very narrow cells from producing a zero or negative size.
            if (!layout_.spills(r, m, b) && natural > room && room > 0)
                size = f * room / natural;
            text(face, origin.x(), centreY, value, size, palette_.ink);
        }
        if (!voiceRow)
            return;
        // The layout answers per beat, not per voice, so the voice test keeps the sign from
        // repeating on every voice row.
        const bool fermata = row.row.voice == 0 && layout_.fermataAt(m, b);
        if (fermata)
            paintFermata(p_, layout_.fermataRect(m, b, width_), palette_.ink);
        const QString marks = layout_.cellMarks(m, row.row.voice, b);
        if (!marks.isEmpty()) {
            const double size = 0.62 * f;
            // Marks sit across the cell's top edge, moved right by 1.3 f when a fermata takes the
            // left. With f = 20 the text size is 12.4 and its centre lies 2.8 px above the body's
            // top.
            text(faces_.boldItalic, origin.x() + (fermata ? 1.3 * f : 0), origin.y() - 0.45 * f + size / 2, marks,
                size, palette_.accent);
        }
        const QRectF slur = layout_.slurRect(r, m, b, width_);
        if (!slur.isNull())
            p_.fillRect(slur, palette_.ink);
    }

    QPainter& p_;
    const SolfaGridLayout& layout_;
    double width_;
    SolfaGridPalette palette_;
    SolfaGridSizes sizes_;
    Faces faces_;
};

} // namespace

std::vector<SolfaMarkLabel> solfaMarkLabels(const SolfaGridLayout& layout, double width)
{
    // Returns before any fonts are built, as the helper would give an empty list anyway.
    if (layout.sizes().marksRow <= 0)
        return {};
    // The temporary faces live until the call ends, which is enough because the labels keep text
    // and boxes but no pointer to a face.
    return markLabels(layout, width, MarkFaces());
}

// Resolves each requested name once and keeps the answer for the life of the process, so a font
// installed later is not noticed for a name already asked for. The lock is held during the lookup
// too, so the lookup must not call back into this function.
QString solfaInstalledFamily(const QString& family)
{
    static std::mutex mutex;
    static QHash<QString, QString> cache;
    const std::lock_guard lock(mutex);
    const auto found = cache.constFind(family);
    if (found != cache.constEnd())
        return *found;
    const QString resolved = solfaScreenFamily(family, [](const QString& name) { return QFontDatabase::hasFamily(name); });
    cache.insert(family, resolved);
    return resolved;
}

QPainterPath solfaBracePath(QSizeF size, bool right)
{
    const double w = size.width();
    const double h = size.height();
    // Maps unit coordinates to the box and mirrors x for the right brace: in a box 10 wide, x =
    // 0.95 lands at 9.5 on the left brace and 0.5 on the right one. Both ends thus face the
    // measures and the middle tip points outward.
    const auto at = [&](double x, double y) { return QPointF(right ? w - x * w : x * w, y * h); };
    QPainterPath path(at(0.95, 0));
    path.cubicTo(at(0.5, 0), at(0.5, 0.05), at(0.5, 0.12));
    path.lineTo(at(0.5, 0.4));
    path.cubicTo(at(0.5, 0.47), at(0.3, 0.5), at(0.05, 0.5));
    path.cubicTo(at(0.3, 0.5), at(0.5, 0.53), at(0.5, 0.6));
    path.lineTo(at(0.5, 0.88));
    path.cubicTo(at(0.5, 0.95), at(0.5, 1), at(0.95, 1));
    return path;
}

void paintSolfaGrid(QPainter& painter, const SolfaGridLayout& layout, double width, const SolfaGridPalette& palette)
{
    // Painting changes the pen, brush, font, opacity and render hints; saving and restoring keeps
    // those changes from reaching the caller's later drawing.
    painter.save();
    GridPainter(painter, layout, width, palette).paint();
    painter.restore();
}

} // namespace sorel
