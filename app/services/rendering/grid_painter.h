// The editor's grid over the stage (`unit`: screen pixels per template pixel): line i at i x step, the main
// lines every `subdivisions` lines in the grid's colour and the others at 40 % of it; nothing when lines would lie
// under 3 screen pixels apart. It repaints only when one of its inputs changes.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class GridPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double unit READ gridScale WRITE setGridScale NOTIFY inputsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY inputsChanged)
    Q_PROPERTY(int subdivisions READ subdivisions WRITE setSubdivisions NOTIFY inputsChanged)
    // Lines are drawn (false when too dense).
    Q_PROPERTY(bool drawn READ drawn NOTIFY inputsChanged)
public:
    explicit GridPainter(QQuickItem* parent = nullptr);

    double gridScale() const { return scale_; }
    void setGridScale(double scale);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    int subdivisions() const { return subdivisions_; }
    void setSubdivisions(int subdivisions);
    bool drawn() const;

    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    template <typename T>
    void change(T& input, const T& value);

    double scale_ = 1;
    QColor color_ = QColor::fromRgba(0x66FFFFFF);
    double spacing_ = 120;
    int subdivisions_ = 3;
};

} // namespace sorel::app
