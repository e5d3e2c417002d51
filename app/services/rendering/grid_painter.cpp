#include "app/services/rendering/grid_painter.h"

#include "core/models/templates/snapping.h"

#include <QPainter>

namespace sorel::app {

GridPainter::GridPainter(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

template <typename T>
void GridPainter::change(T& input, const T& value)
{
    if (input == value)
        return;
    input = value;
    emit inputsChanged();
    update();
}

void GridPainter::setGridScale(double scale) { change(scale_, scale); }
void GridPainter::setColor(const QColor& color) { change(color_, color); }
void GridPainter::setSpacing(double spacing) { change(spacing_, spacing); }
void GridPainter::setSubdivisions(int subdivisions) { change(subdivisions_, subdivisions); }

bool GridPainter::drawn() const
{
    return spacing_ / std::max(subdivisions_, 1) * scale_ >= 3;
}

void GridPainter::paint(QPainter* painter)
{
    if (!drawn() || scale_ <= 0)
        return;
    EditorGrid grid;
    grid.spacing = spacing_;
    grid.subdivisions = subdivisions_;
    QColor faint = color_;
    faint.setAlphaF(color_.alphaF() * 0.4f);
    const QPen main(color_, 1.0), secondary(faint, 1.0);
    const int every = std::max(subdivisions_, 1);
    const double w = width(), h = height();
    // The lines snapped to, the canvas edges among them, drawn on the stage.
    const auto draw = [&](double extent, bool vertical) {
        const std::vector<double> lines = grid.lines(extent);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool isMain = std::fmod(lines[i], grid.spacing) < 1e-6 || i % std::size_t(every) == 0;
            painter->setPen(isMain ? main : secondary);
            const double at = lines[i] * scale_;
            if (vertical)
                painter->drawLine(QPointF(at, 0), QPointF(at, h));
            else
                painter->drawLine(QPointF(0, at), QPointF(w, at));
        }
    };
    draw(canvasWidth, true);
    draw(canvasHeight, false);
}

} // namespace sorel::app
