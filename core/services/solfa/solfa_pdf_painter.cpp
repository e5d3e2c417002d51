/*
 * Draws each page in layers, rules first, then curves, then text, so the text lies on top. The
 * face book turns a face index and size into a font, which the painter keeps with its metrics for
 * the whole run and uses both to place and to draw each text. Page breaks fall between pages, and
 * the result is false if painting cannot begin or end.
 */
#include "core/services/solfa/solfa_pdf_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <map>

namespace sorel {

QFont SolfaFaceBook::font(int face, double size) const
{
    // at() throws std::out_of_range for an index outside `faces`, a negative one included, since
    // the cast makes it huge.
    const SolfaPdfFace& own = faces.at(std::size_t(face));
    QFont font;
    font.setFamilies(QStringList{own.family} + fallbacks);
    font.setWeight(own.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(own.italic);
    font.setPointSizeF(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool paintSolfaPages(QPdfWriter& writer, const std::vector<SolfaItems>& pages, const SolfaFaceBook& book)
{
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // One font per face and size: a score sets thousands of cells in a handful of them.
    std::map<std::pair<int, double>, std::pair<QFont, QFontMetricsF>> fonts;
    const auto fontOf = [&](int face, double size) -> const std::pair<QFont, QFontMetricsF>& {
        auto it = fonts.find({face, size});
        if (it == fonts.end()) {
            QFont font = book.font(face, size);
            // Metrics are taken for the writer, not the screen, so measured widths match what is
            // drawn.
            it = fonts.emplace(std::pair{face, size}, std::pair{font, QFontMetricsF(font, &writer)}).first;
        }
        return it->second;
    };
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // The writer is already on its first page once painting has begun.
        if (p > 0)
            writer.newPage();
        const SolfaItems& items = pages[p];
        for (const SolfaRuleItem& rule : items.rules)
            painter.fillRect(rule.rect, rule.colour);
        for (const SolfaCurveItem& curve : items.curves)
            painter.strokePath(curve.path, QPen(curve.colour, curve.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        for (const SolfaTextItem& text : items.texts) {
            const auto& [font, metrics] = fontOf(text.face, text.size);
            double x = text.box.left();
            if (text.align & (Qt::AlignRight | Qt::AlignHCenter)) {
                const double width = metrics.horizontalAdvance(text.text);
                // With a box from 100 to 200 and a width of 30, x is 170 right-aligned and 135
                // centred.
                x = text.align & Qt::AlignRight ? text.box.right() - width : text.box.center().x() - width / 2;
            }
            // Without a top or centre flag the baseline itself sits on the box's bottom edge, so
            // descenders hang below it.
            double baseline = text.box.bottom();
            if (text.align & Qt::AlignTop)
                baseline = text.box.top() + metrics.ascent();
            else if (text.align & Qt::AlignVCenter)
                baseline = text.box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
            if (text.clip) {
                // Saving and restoring keeps the clip from cutting the runs that follow.
                painter.save();
                painter.setClipRect(*text.clip);
            }
            painter.setFont(font);
            painter.setPen(text.colour);
            painter.drawText(QPointF(x, baseline), text.text);
            if (text.clip)
                painter.restore();
        }
    }
    return painter.end();
}

} // namespace sorel
