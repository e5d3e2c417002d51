// One ruler of the editor's canvas, along the top or the left of the stage, graduated in template pixels: ticks
// rising from the edge that touches the stage, longer on the major steps, and labels every two major steps. It
// repaints only when its scale, axis or colour changes.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class RulerPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double unit READ rulerScale WRITE setRulerScale NOTIFY inputsChanged)
    Q_PROPERTY(bool vertical READ vertical WRITE setVertical NOTIFY inputsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)
    // The labels written, in order: what a test reads of the ruler.
    Q_PROPERTY(QStringList labels READ labels NOTIFY inputsChanged)
public:
    explicit RulerPainter(QQuickItem* parent = nullptr);

    double rulerScale() const { return scale_; }
    void setRulerScale(double scale);
    bool vertical() const { return vertical_; }
    void setVertical(bool vertical);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QStringList labels() const;

    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    template <typename T>
    void change(T& input, const T& value);
    double extent() const;

    double scale_ = 1;
    bool vertical_ = false;
    QColor color_ = Qt::gray;
};

} // namespace sorel::app
