/*
 * Draws the test pattern with a painter and wraps that drawing in a Quick item. Geometry and
 * colours come from the layout computed for the current size, and the parts are painted back to
 * front, so the label ends up above the grid, the frame and the discs. The item's setters store a
 * value, signal it and schedule a repaint; paint() then draws from the stored values.
 */
#include "app/services/projection/test_pattern_item.h"

#include "core/models/projection/test_pattern.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

namespace sorel::app {

namespace {
QColor argb(json::Argb value)
{
    return QColor::fromRgba(value);
}
} // namespace

void paintTestPattern(QPainter& painter, QSizeF size, const QString& name, const QString& formatLabel)
{
    const TestPatternLayout layout = testPatternLayout(size);
    const QRectF canvas(QPointF(0, 0), size);
    // Pen, brush, render hint and translation all change below; the matching restore() hands the
    // painter back as it came.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(canvas, argb(TestPatternLayout::background));

    for (const TestPatternBar& bar : layout.bars)
        painter.fillRect(bar.rect, argb(bar.color));

    QLinearGradient ramp(layout.ramp.topLeft(), layout.ramp.topRight());
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    painter.fillRect(layout.ramp, ramp);

    painter.setPen(QPen(argb(TestPatternLayout::gridColor), layout.gridStroke));
    for (const QLineF& line : layout.gridLines)
        painter.drawLine(line);

    const QPen framePen(argb(TestPatternLayout::frameColor), layout.frameStroke);
    painter.setPen(framePen);
    // The frame and the circle are outlines; a brush left set by the caller would fill them and
    // cover the bars.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(layout.frame);
    painter.drawEllipse(layout.circleCentre, layout.circleRadius, layout.circleRadius);

    // Holds for the discs and also for the label box further down, which would otherwise get the
    // frame's outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(argb(TestPatternLayout::discColor));
    for (const QPointF& centre : layout.discCentres)
        painter.drawEllipse(centre, layout.discRadius, layout.discRadius);

    // The name line, a line break, then the format in a smaller, dimmer face, centred as one block.
    QTextDocument text;
    // The document's default margin would count in the measured height and enlarge the label box.
    text.setDocumentMargin(0);
    // As wide as the canvas, so centred lines sit in its middle and a name too long for it wraps.
    text.setTextWidth(size.width());
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(Qt::LeftToRight);
    text.setDefaultTextOption(option);
    // At least one pixel, so a tiny canvas still gives a valid font size: 0.4 becomes "1.00".
    const auto px = [](double value) { return QString::number(std::max(1.0, value), 'f', 2); };
    // Both texts are escaped, or a "<" in a name would be read as markup. One arg() call fills all
    // four places in a single pass, so a "%3" inside the name stays as typed.
    text.setHtml(QStringLiteral("<div style=\"color:#ffffff;font-size:%1px;font-weight:700\">%2</div>"
                                "<div style=\"color:rgba(255,255,255,179);font-size:%3px\">%4</div>")
                     .arg(px(layout.nameSize), name.toHtmlEscaped(), px(layout.formatSize),
                          formatLabel.toHtmlEscaped()));
    // The width the lines really use, not the canvas width set above, so the box fits the text.
    const double textWidth = text.idealWidth();
    const double textHeight = text.size().height();
    const QSizeF box(textWidth + layout.labelPaddingX, textHeight + layout.labelPaddingY);
    painter.setBrush(argb(TestPatternLayout::labelBack));
    painter.drawRoundedRect(QRectF(canvas.center() - QPointF(box.width() / 2, box.height() / 2), box),
                            layout.labelRadius, layout.labelRadius);
    // Only a vertical shift is needed, since the document already spans the canvas: a height of
    // 1080 with text 100 high moves it down by 490.
    painter.translate(0, (size.height() - textHeight) / 2);
    text.drawContents(&painter);
    painter.restore();
}

TestPatternItem::TestPatternItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TestPatternItem::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void TestPatternItem::setFormatLabel(const QString& label)
{
    if (label == m_formatLabel)
        return;
    m_formatLabel = label;
    emit formatLabelChanged();
    update();
}

void TestPatternItem::paint(QPainter* painter)
{
    ++m_paints;
    paintTestPattern(*painter, size(), m_name, m_formatLabel);
}

} // namespace sorel::app

#include "moc_test_pattern_item.cpp"
