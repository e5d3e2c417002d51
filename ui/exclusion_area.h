// The one rectangle of the main window, in window coordinates, that reading text keeps free: the floating
// return preview sets it to the area it covers while pinned and clears it when it goes away. Process-wide, so
// every engine of the window sees the same one; listeners are told only when the rectangle really changes.
#pragma once

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace sorel::ui {

class ExclusionArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool present READ present NOTIFY changed)
    // An empty rectangle while none is present.
    Q_PROPERTY(QRectF rect READ rect NOTIFY changed)
public:
    static ExclusionArea& instance();
    static ExclusionArea* create(QQmlEngine*, QJSEngine*);

    bool present() const { return area_.has_value(); }
    QRectF rect() const { return area_.value_or(QRectF()); }
    const std::optional<QRectF>& area() const { return area_; }

    Q_INVOKABLE void set(const QRectF& rect);
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    ExclusionArea() = default;
    void assign(const std::optional<QRectF>& area);

    std::optional<QRectF> area_;
};

} // namespace sorel::ui
