// A container that fades a part of a template holding glass: it passes its fade down as a value instead of
// drawing its children into an opacity layer, and fades below it multiply. Glass panes read it to scale their
// blur, backdrop and liquid strength; other elements set their own opacity from `inherited`.
#pragma once

#include "app/services/rendering/nearest_ancestor.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class GlassFadeItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(GlassFadeIn)
    // This container's own factor.
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    // The fade above this container: 1 when there is none.
    Q_PROPERTY(double inherited READ inherited NOTIFY fadeChanged)
    // value x inherited, held between 0 and 1.
    Q_PROPERTY(double fade READ fade NOTIFY fadeChanged)
public:
    explicit GlassFadeItem(QQuickItem* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    double inherited() const { return inherited_; }
    double fade() const;

signals:
    void valueChanged();
    void fadeChanged();

protected:
    void componentComplete() override;

private:
    void follow(GlassFadeItem* above);
    void readAbove();

    double value_ = 1;
    double inherited_ = 1;
    NearestAncestor<GlassFadeItem> above_;
    QMetaObject::Connection aboveChanged_;
};

} // namespace sorel::app
