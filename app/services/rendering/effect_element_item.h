// An effect element painted as a picture: the animated picture of its effect at the time the layer gives, clipped
// to the element's rounded corners. Without a time (still renders) it shows the effect's still moment. Stars and
// liquid effects are drawn by the scene graph instead (`StarFieldItem`, `LiquidFieldItem`).
#pragma once

#include "app/services/rendering/effect_inputs.h"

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

    QVariant element() const { return inputs_.element(); }
    void setElement(const QVariant& element);
    QVariant effectMs() const { return inputs_.effectMs(); }
    void setEffectMs(const QVariant& ms);
    double unit() const { return inputs_.unit(); }
    void setUnit(double unit);

    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    void changed(bool changed);

    EffectInputs inputs_;
};

} // namespace sorel::app
