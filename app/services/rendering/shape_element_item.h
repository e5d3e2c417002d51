// The painted elements of a template: boxes and circles with their fill or gradient, border and shadow, the
// geometric shapes of their outline, and lines with round caps. The item reaches `margin` beyond the element's
// box on every side, so that shadows, outlines and line caps that leave the box are not cut off.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class ShapeElementItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShapeElement)
    // The TemplateElement to paint.
    Q_PROPERTY(QVariant element READ element WRITE setElement NOTIFY elementChanged)
    // Output pixels per canvas unit.
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY elementChanged)
    Q_PROPERTY(double margin READ margin NOTIFY elementChanged)
public:
    explicit ShapeElementItem(QQuickItem* parent = nullptr);

    QVariant element() const { return QVariant::fromValue(element_); }
    void setElement(const QVariant& element);
    double unit() const { return unit_; }
    void setUnit(double unit);
    double margin() const;

    void paint(QPainter* painter) override;

signals:
    void elementChanged();

private:
    TemplateElement element_;
    double unit_ = 1;
};

} // namespace sorel::app
