// An "etoiles" effect element drawn by the scene graph: one geometry node holding a small quad around every star
// and around the shooting star's streak, whose shader draws the antialiased disc (the streak's gradient and round
// caps) clipped to the element's box and rounded corners. Only the stars' own pixels are drawn; nothing is painted
// on the processor or uploaded as a picture. The layout is `starFieldAt`, the one the still pictures are painted
// from. Without a time (still renders) it shows the effect's still moment.
#pragma once

#include "app/services/rendering/effect_inputs.h"

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class StarFieldItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(StarField)
    // The TemplateElement to draw.
    Q_PROPERTY(QVariant element READ element WRITE setElement NOTIFY inputsChanged)
    // The effect time in milliseconds; null for the still moment.
    Q_PROPERTY(QVariant effectMs READ effectMs WRITE setEffectMs NOTIFY inputsChanged)
    // Output pixels per canvas unit.
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY inputsChanged)
public:
    explicit StarFieldItem(QQuickItem* parent = nullptr);

    QVariant element() const { return inputs_.element(); }
    void setElement(const QVariant& element);
    QVariant effectMs() const { return inputs_.effectMs(); }
    void setEffectMs(const QVariant& ms);
    double unit() const { return inputs_.unit(); }
    void setUnit(double unit);

signals:
    void inputsChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;

private:
    void changed(bool changed);

    EffectInputs inputs_;
};

} // namespace sorel::app
