// An effect element: the animated picture of its effect at the time the layer gives, clipped to the element's
// rounded corners. Without a time (still renders) it shows the effect's still moment.
#pragma once

#include "core/models/screen/effect_painter.h"

#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class EffectElementItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(EffectElement)
    // The TemplateElement to draw.
    Q_PROPERTY(QVariant element READ element WRITE setElement NOTIFY inputsChanged)
    // The effect time in milliseconds; null for the still moment.
    Q_PROPERTY(QVariant effectMs READ effectMs WRITE setEffectMs NOTIFY inputsChanged)
    // Output pixels per canvas unit.
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY inputsChanged)
public:
    explicit EffectElementItem(QQuickItem* parent = nullptr);

    QVariant element() const { return QVariant::fromValue(painter_.element); }
    void setElement(const QVariant& element);
    QVariant effectMs() const { return effectMs_; }
    void setEffectMs(const QVariant& ms);
    double unit() const { return painter_.scale; }
    void setUnit(double unit);

    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    EffectPainter painter_;
    QVariant effectMs_;
};

} // namespace sorel::app
