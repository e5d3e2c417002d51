// The test pattern item of an output window: paints the pattern laid out by testPatternLayout with the output's
// name and format label in the middle. Repaints only when the name or the label change.
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace sorel::app {

void paintTestPattern(QPainter& painter, QSizeF size, const QString& name, const QString& formatLabel);

class TestPatternItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TestPattern)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString formatLabel READ formatLabel WRITE setFormatLabel NOTIFY formatLabelChanged)
public:
    explicit TestPatternItem(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString formatLabel() const { return m_formatLabel; }
    void setFormatLabel(const QString& label);
    // Paints since creation; a test hook for the repaint rule.
    int paintCount() const { return m_paints; }

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void formatLabelChanged();

private:
    QString m_name;
    QString m_formatLabel;
    int m_paints = 0;
};

} // namespace sorel::app
