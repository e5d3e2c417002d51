/*
 * Wraps a toolbar's script functions as C++ actions and hands them to the stepper with an
 * on-screen test of the toolbar's item.
 */
#include "ui/projection_steps.h"

namespace sorel::ui {

namespace {

ProjectionStepper::Action call(QJSValue function)
{
    if (!function.isCallable())
        return nullptr;
    return [function]() mutable { function.call(); };
}

} // namespace

ProjectionSteps::ProjectionSteps(QObject* parent)
    : QObject(parent)
{
}

void ProjectionSteps::registerToolbar(QQuickItem* host, const QJSValue& previous, const QJSValue& next)
{
    // A weak pointer, so the test turns false once the item is destroyed.
    QPointer<QQuickItem> view(host);
    stepper_.registerToolbar([view] { return view && view->window() && view->isVisible(); }, call(previous),
                             call(next));
}

} // namespace sorel::ui
