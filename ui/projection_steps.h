// The stepping hooks of one window: each reading toolbar registers its previous and next actions when it is
// built, and the arrow keys and the remote control step through the most recently built one while its view is
// still on screen. One per engine (a QML singleton), since every window runs its own engine.
#pragma once

#include "core/models/reader/projection_stepper.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

class ProjectionSteps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ProjectionSteps(QObject* parent = nullptr);

    // Replaces the hooks of the previous toolbar. `host` is the toolbar's item: a step runs only while it exists,
    // is in a window and is visible.
    Q_INVOKABLE void registerToolbar(QQuickItem* host, const QJSValue& previous, const QJSValue& next);
    // Runs previous for a step below 1 and next otherwise; false when there is no toolbar, its view is gone or
    // the action is absent.
    Q_INVOKABLE bool step(int delta) const { return stepper_.step(delta); }

    const ProjectionStepper& stepper() const { return stepper_; }

private:
    ProjectionStepper stepper_;
};

} // namespace sorel::ui
