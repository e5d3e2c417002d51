/*
 * Draws a ruler in one of two modes, chosen by totalMs_: above zero it is a time axis, otherwise
 * an axis of template pixels. The setters go through change, which stores the input, signals it
 * and asks for a repaint. Painting and labels() compute their ticks afresh from the same tick
 * functions and inputs, so the reported labels match those drawn; a change to one must be made in
 * the other.
 */
#include "app/services/rendering/ruler_painter.h"

#include "core/models/template_editor/timeline.h"
#include "core/models/templates/slide_template.h"
#include "core/models/templates/snapping.h"

#include <QFont>
#include <QPainter>

namespace sorel::app {

RulerPainter::RulerPainter(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

template <typename T>
void RulerPainter::change(T& input, const T& value)
{
    if (input == value)
        return;
    input = value;
    // Emitted after the store, so handlers that read the property or labels() see the new value.
    emit inputsChanged();
    update();
}

void RulerPainter::setRulerScale(double scale) { change(scale_, scale); }
void RulerPainter::setVertical(bool vertical) { change(vertical_, vertical); }
void RulerPainter::setTotalMs(int totalMs) { change(totalMs_, totalMs); }
void RulerPainter::setColor(const QColor& color) { change(color_, color); }

double RulerPainter::extent() const
{
    // The length of the template canvas along the ruler's axis, in template pixels, not the item's
    // size on screen.
    return vertical_ ? canvasHeight : canvasWidth;
}

QStringList RulerPainter::labels() const
{
    QStringList written;
    if (totalMs_ > 0) {
        for (const TimeTick& t : timeTicks(totalMs_))
            if (t.seconds)
                written << QString::number(*t.seconds) + QStringLiteral(" s");
        return written;
    }
    for (const RulerTick& t : rulerTicks(scale_, extent()))
        if (t.label)
            written << QString::number(*t.label);
    return written;
}

void RulerPainter::paintTime(QPainter* painter)
{
    const double h = height();
    QColor tick = color_;
    // Scales the colour's own alpha, so a translucent colour stays proportionate: 0.5 gives ticks
    // at 0.3.
    tick.setAlphaF(color_.alphaF() * 0.6f);
    QFont font = painter->font();
    font.setPixelSize(10);
    painter->setFont(font);
    for (const TimeTick& t : timeTicks(totalMs_)) {
        // Here scale_ is pixels per millisecond: at 0.2, the tick for 500 ms stands at x = 100.
        const double x = t.atMs * scale_;
        painter->setPen(QPen(tick, 1.0));
        painter->drawLine(QPointF(x, h), QPointF(x, h - t.length));
        if (!t.seconds)
            continue;
        painter->setPen(color_);
        painter->drawText(QPointF(x + 3, painter->fontMetrics().ascent()), QString::number(*t.seconds) + QStringLiteral(" s"));
    }
}

void RulerPainter::paint(QPainter* painter)
{
    if (totalMs_ > 0) {
        paintTime(painter);
        return;
    }
    const double w = width(), h = height();
    // The shorter side is the ruler's thickness in either orientation, as long as the ruler is
    // longer than it is thick.
    const double thickness = std::min(w, h);
    QColor tick = color_;
    tick.setAlphaF(color_.alphaF() * 0.7f);
    QFont font = painter->font();
    font.setPixelSize(9);
    painter->setFont(font);
    for (const RulerTick& t : rulerTicks(scale_, extent())) {
        const double at = t.at * scale_;
        // With a thickness of 20, major ticks are 12 pixels long and the others 5.
        const double length = (t.major ? 0.6 : 0.25) * thickness;
        painter->setPen(QPen(tick, 1.0));
        if (vertical_)
            painter->drawLine(QPointF(w, at), QPointF(w - length, at));
        else
            painter->drawLine(QPointF(at, h), QPointF(at, h - length));
        if (!t.label)
            continue;
        painter->setPen(color_);
        const QString text = QString::number(*t.label);
        if (vertical_) {
            // Read from bottom to top, against the outer edge, just below the tick.
            painter->save();
            const double textWidth = painter->fontMetrics().horizontalAdvance(text);
            // After the quarter turn text runs upwards, so the origin goes to its lower end: a
            // tick at 100 and a width of 15 put it at 117, and the text ends at 102, 2 below the
            // tick.
            painter->translate(0, at + 2 + textWidth);
            painter->rotate(-90);
            painter->drawText(QPointF(0, painter->fontMetrics().ascent()), text);
            painter->restore();
        } else {
            painter->drawText(QPointF(at + 2, painter->fontMetrics().ascent()), text);
        }
    }
}

} // namespace sorel::app
