// The light over a liquid glass pane (sheen, inner shadow, inner highlight and rim), painted again only when
// its size or inputs change.
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class LiquidLightItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiquidLight)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY inputsChanged)
    // Corner radius in pixels; an oval pane lights its ellipse.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY inputsChanged)
    Q_PROPERTY(bool oval READ oval WRITE setOval NOTIFY inputsChanged)
    // Output pixels per template unit.
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY inputsChanged)
public:
    explicit LiquidLightItem(QQuickItem* parent = nullptr);

    double strength() const { return strength_; }
    void setStrength(double v) { change(strength_, v); }
    double radius() const { return radius_; }
    void setRadius(double v) { change(radius_, v); }
    bool oval() const { return oval_; }
    void setOval(bool v) { change(oval_, v); }
    double unit() const { return unit_; }
    void setUnit(double v) { change(unit_, v); }

    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    template <typename T>
    void change(T& input, const T& value)
    {
        if (input == value)
            return;
        input = value;
        emit inputsChanged();
        update();
    }

    double strength_ = 0;
    double radius_ = 0;
    bool oval_ = false;
    double unit_ = 1;
};

} // namespace sorel::app
