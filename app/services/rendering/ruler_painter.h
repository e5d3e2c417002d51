// One ruler of the editor's canvas, along the top or the left of the stage, graduated in template pixels: ticks
// rising from the edge that touches the stage, longer on the major steps, and labels every two major steps. With a
// length in ms it is the animation timeline's time ruler instead: a tick every 100 ms (`unit` pixels per ms),
// labelled in seconds. It repaints only when its scale, length, axis or colour changes.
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
    // 0: template pixels; otherwise a time axis of that length.
    Q_PROPERTY(int totalMs READ totalMs WRITE setTotalMs NOTIFY inputsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)
    // The labels written, in order: what a test reads of the ruler.
    Q_PROPERTY(QStringList labels READ labels NOTIFY inputsChanged)
public:
    explicit RulerPainter(QQuickItem* parent = nullptr);

    double rulerScale() const { return scale_; }
    void setRulerScale(double scale);
    bool vertical() const { return vertical_; }
    void setVertical(bool vertical);
    int totalMs() const { return totalMs_; }
    void setTotalMs(int totalMs);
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
    void paintTime(QPainter* painter);

    double scale_ = 1;
    bool vertical_ = false;
    int totalMs_ = 0;
    QColor color_ = Qt::gray;
};

} // namespace sorel::app
