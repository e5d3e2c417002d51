// An effect element drawn by the scene graph rather than painted: the element, its time and its scale, which
// the layer gives, and a node that each kind builds from them for the item's box. Nothing is painted on the
// processor or uploaded as a picture. Without a time (still renders) it shows the effect's still moment.
#pragma once

#include "app/services/rendering/effect_inputs.h"

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class EffectFieldItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    // The TemplateElement to draw.
    Q_PROPERTY(QVariant element READ element WRITE setElement NOTIFY inputsChanged)
    // The effect time in milliseconds; null for the still moment.
    Q_PROPERTY(QVariant effectMs READ effectMs WRITE setEffectMs NOTIFY inputsChanged)
    // Output pixels per canvas unit.
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY inputsChanged)
public:
    explicit EffectFieldItem(QQuickItem* parent = nullptr);

    QVariant element() const { return inputs_.element(); }
    void setElement(const QVariant& element);
    QVariant effectMs() const { return inputs_.effectMs(); }
    void setEffectMs(const QVariant& ms);
    double unit() const { return inputs_.unit(); }
    void setUnit(double unit);

signals:
    void inputsChanged();

protected:
    // The node `old` (null the first time) made to show `frame` in the box (0, 0, box), which is never empty.
    virtual QSGNode* showFrame(QSGNode* old, const EffectPainter& frame, QSizeF box) = 0;

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;

private:
    void changed(bool changed);

    EffectInputs inputs_;
};

} // namespace sorel::app
