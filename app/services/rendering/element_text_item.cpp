#include "app/services/rendering/element_text_item.h"

#include "app/services/rendering/animation_rate.h"
#include "app/services/rendering/template_layer_item.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>

#include <algorithm>

namespace sorel::app {

namespace {

// Held by the engine, so the fitted sizes go with the window.
class WindowTextFits : public QObject {
public:
    using QObject::QObject;
    ElementTextFits fits;
};

} // namespace

ElementTextFits& windowTextFits(const QObject* item)
{
    QObject* owner = qmlEngine(item);
    if (!owner) {
        // Outside any engine (an item made by hand): one cache for all such items.
        static ElementTextFits loose;
        return loose;
    }
    static const QString name = QStringLiteral("sorelElementTextFits");
    auto* held = dynamic_cast<WindowTextFits*>(owner->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (!held) {
        held = new WindowTextFits(owner);
        held->setObjectName(name);
    }
    return held->fits;
}

ElementTextItem::ElementTextItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

ElementTextItem::~ElementTextItem() = default;

template <typename T>
void ElementTextItem::changeInput(T& input, const T& value)
{
    if (input == value)
        return;
    input = value;
    invalidate();
}

void ElementTextItem::setElement(const QVariant& element)
{
    changeInput(element_, element.value<TemplateElement>());
}

void ElementTextItem::setText(const QString& text) { changeInput(text_, text); }
void ElementTextItem::setUnit(double unit) { changeInput(unit_, unit); }
void ElementTextItem::setTyped(double typed) { changeInput(typed_, typed); }
void ElementTextItem::setTypeMode(int mode) { changeInput(typeMode_, mode); }
void ElementTextItem::setStill(bool still) { changeInput(still_, still); }

bool ElementTextItem::scrolling() const
{
    return element_.scroll && !still_;
}

void ElementTextItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        layout_.reset();
        emit laidOut();
        update();
    }
}

void ElementTextItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // The engine's cache of fitted sizes is made here, on the GUI thread: a threaded render loop paints on
        // its own thread, where no child of the engine can be made (each paint would then start a lost cache).
        if (value.window)
            windowTextFits(this);
        followScrolling();
    }
}

void ElementTextItem::invalidate()
{
    layout_.reset();
    emit inputsChanged();
    emit laidOut();
    followScrolling();
    update();
}

const ElementTextLayout* ElementTextItem::layout()
{
    if (!layout_) {
        ElementTextInputs in;
        in.element = element_;
        in.text = text_;
        in.scale = unit_;
        in.typed = typed_;
        in.typeMode = TypeMode(std::clamp(typeMode_, 0, 2));
        in.box = size();
        in.scrolling = scrolling();
        layout_ = std::make_unique<ElementTextLayout>(std::move(in), &windowTextFits(this));
    }
    return layout_.get();
}

double ElementTextItem::fontSize()
{
    return layout()->fontSize();
}

QVariantList ElementTextItem::bandRects()
{
    QVariantList rects;
    for (const QRectF& band : layout()->bands())
        rects.append(band);
    return rects;
}

// The ticker's travel over the box along its axis.
ScrollTrack ElementTextItem::track()
{
    const QSizeF text = layout()->textSize();
    const bool vertical = scrollsVertically(element_);
    return ScrollTrack::of(element_, unit_, vertical ? text.height() : text.width(),
        vertical ? height() : width(), scrollResting(element_));
}

std::vector<double> ElementTextItem::scrollCopies()
{
    if (!scrolling())
        return {};
    return track().copiesAt(std::chrono::duration<double>(elapsed_).count());
}

// The clock is made once, when the ticker first appears in a window, and keeps its time across new builds.
void ElementTextItem::followScrolling()
{
    if (!scrolling() || held_) {
        if (clock_)
            clock_->stop();
        return;
    }
    if (!window())
        return;
    if (!clock_)
        clock_ = new ItemFrameClock(this, [this](std::chrono::microseconds elapsed) { scrolled(elapsed); });
    if (!clock_->clock().isActive())
        clock_->start();
}

void ElementTextItem::scrolled(std::chrono::microseconds elapsed)
{
    elapsed_ = elapsed;
    update();
}

void ElementTextItem::holdScrollAt(std::chrono::microseconds elapsed)
{
    held_ = true;
    followScrolling();
    scrolled(elapsed);
}

void ElementTextItem::paint(QPainter* painter)
{
    const ElementTextLayout* l = layout();
    if (scrolling())
        paintScrolling(*painter, *l);
    else
        l->paint(*painter);
}

void ElementTextItem::paintScrolling(QPainter& painter, const ElementTextLayout& layout)
{
    const bool vertical = scrollsVertically(element_);
    const QSizeF text = layout.textSize();
    // Sideways copies sit where the element's vertical alignment puts them.
    const double v = std::clamp(element_.vAlign, -1.0, 1.0);
    const double across = vertical ? 0 : (height() - text.height()) * (v + 1) / 2;
    painter.save();
    painter.setClipRect(boundingRect());
    for (const double p : scrollCopies()) {
        painter.save();
        painter.translate(vertical ? QPointF(0, p) : QPointF(p, across));
        layout.paint(painter);
        painter.restore();
    }
    painter.restore();
    if (const std::optional<ScrollFades> fades = scrollFades(element_)) {
        // The edges fade out: the picture is kept where the gradient is opaque.
        QLinearGradient mask(QPointF(0, 0), vertical ? QPointF(0, height()) : QPointF(width(), 0));
        mask.setColorAt(0, QColor(255, 255, 255, 0));
        mask.setColorAt(fades->leading, Qt::white);
        mask.setColorAt(1 - fades->trailing, Qt::white);
        mask.setColorAt(1, QColor(255, 255, 255, 0));
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(boundingRect(), mask);
        painter.restore();
    }
}

} // namespace sorel::app

#include "moc_element_text_item.cpp"
