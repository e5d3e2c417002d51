/*
 * Fits a paragraph around a floating rectangle in two stages. Anything that can move the paragraph
 * against the area (the area itself, scrolling, geometry, a new parent or window, the drawn
 * height) goes through schedule(), which waits for a frame and then measures the overlap into
 * cut_. A change of text, font, alignment or width rebuilds the plan at once from the last cut,
 * since planFlow needs linesOf to break the text anew.
 */
#include "ui/flow_text.h"

#include "ui/exclusion_area.h"

#include <QQuickWindow>
#include <QTextLayout>
#include <QTextOption>

namespace sorel::ui {

FlowText::FlowText(QQuickItem* parent)
    : QQuickItem(parent)
{
    connect(&ExclusionArea::instance(), &ExclusionArea::changed, this, &FlowText::schedule);
    if (ExclusionArea::instance().present())
        schedule();
}

FlowText::~FlowText()
{
    // QObject's destructor would also drop these connections, but only after this class's members
    // are gone; a signal sent while the base classes are torn down must not reach schedule().
    QObject::disconnect(frameListener_);
    for (const auto& listener : scrollListeners_)
        QObject::disconnect(listener);
}

void FlowText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // The pieces' ends follow the text's length even when the plan stays the same.
    plan_ = planned();
    emit planChanged();
    emit textChanged();
}

void FlowText::setFont(const QFont& font)
{
    if (font == font_)
        return;
    font_ = font;
    replan();
    emit fontChanged();
}

void FlowText::setHorizontalAlignment(int alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    replan();
    emit horizontalAlignmentChanged();
}

void FlowText::setParagraphHeight(qreal height)
{
    if (qFuzzyCompare(height, paragraphHeight_))
        return;
    paragraphHeight_ = height;
    // The height is no input of planFlow; it only decides where the area cuts the paragraph, so a
    // new measure is needed, not a replan.
    schedule();
    emit paragraphHeightChanged();
}

void FlowText::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        followScrollable();
        schedule();
    }
}

void FlowText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        replan();
    schedule();
}

// Scrolling moves the paragraph under the area without moving it in its parent: listen to the nearest
// scrollable's offsets, and to the parent moving inside the scrollable's content (a list placing its rows).
void FlowText::followScrollable()
{
    QQuickItem* scrollable = parentItem();
    while (scrollable && !scrollable->inherits("QQuickFlickable"))
        scrollable = scrollable->parentItem();
    for (const auto& listener : scrollListeners_)
        QObject::disconnect(listener);
    // The old listeners go first: a paragraph moved to another parent would otherwise still follow
    // its former list and gain duplicates on each call.
    scrollListeners_.clear();
    scrollable_ = scrollable;
    if (scrollable_) {
        // QQuickFlickable is a private Qt class, known here only by name, so the signal is looked
        // up at run time by string; schedule() has to stay a slot for this.
        scrollListeners_.append(connect(scrollable_, SIGNAL(contentYChanged()), this, SLOT(schedule())));
        scrollListeners_.append(connect(scrollable_, SIGNAL(contentXChanged()), this, SLOT(schedule())));
    }
    if (parentItem())
        scrollListeners_.append(connect(parentItem(), &QQuickItem::yChanged, this, &FlowText::schedule));
}

void FlowText::schedule()
{
    // A cut still in place lets one more measure through after the area has gone; without it the
    // paragraph would stay narrowed.
    if (scheduled_ || (!ExclusionArea::instance().present() && !cut_))
        return;
    QQuickWindow* frame = window();
    if (!frame)
        return;
    scheduled_ = true;
    frameListener_ = connect(frame, &QQuickWindow::afterAnimating, this, [this] {
        QObject::disconnect(frameListener_);
        scheduled_ = false;
        measure();
    });
    // An idle window draws no frame, so afterAnimating might not come; this asks for one.
    frame->update();
}

void FlowText::measure()
{
    std::optional<FlowCut> cut;
    const std::optional<QRectF>& area = ExclusionArea::instance().area();
    if (area && window() && isVisible()) {
        const QRectF local(mapFromScene(area->topLeft()), area->size());
        cut = measureFlowCut(local, QSizeF(width(), paragraphHeight_));
    }
    if (cut == cut_)
        return;
    cut_ = cut;
    replan();
}

FlowPlan FlowText::planned() const
{
    return planFlow(cut_, text_.size(), width(), [this](qsizetype start, qreal width) { return linesOf(start, width); });
}

void FlowText::replan()
{
    const FlowPlan plan = planned();
    if (plan == plan_)
        return;
    plan_ = plan;
    emit planChanged();
}

QList<FlowLine> FlowText::linesOf(qsizetype start, qreal width) const
{
    // Only the text from `start` is laid out, so line starts count from there: with `start` 120, a
    // line beginning at character 150 of the paragraph is reported as 30.
    QTextLayout layout(text_.mid(start), font_);
    QTextOption option{Qt::Alignment(alignment_)};
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    QList<FlowLine> lines;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        lines.append({line.textStart(), y, y + line.ascent() + line.descent()});
        y += line.height();
    }
    layout.endLayout();
    return lines;
}

} // namespace sorel::ui
