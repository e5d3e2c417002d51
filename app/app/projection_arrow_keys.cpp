/*
 * Filters the window's key presses before its items see them and turns arrows and space into
 * projection steps. A press is classified, dropped if it is another key or carries a modifier,
 * then checked against the focus, and projectionKeyStep decides the delta. A zero delta lets the
 * event through to the focused control; any other is consumed and handed to the step callback. The
 * toolbar function at the end resolves a QML singleton in the window's engine and passes a delta
 * to it.
 */
#include "app/app/projection_arrow_keys.h"

#include "core/models/reader/projection_stepper.h"
#include "ui/projection_steps.h"
#include "ui/text_focus.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace sorel::app {

namespace {

ProjectionKey::Arrow arrowOf(int key)
{
    switch (key) {
    case Qt::Key_Down: return ProjectionKey::Arrow::Down;
    case Qt::Key_Right: return ProjectionKey::Arrow::Right;
    case Qt::Key_Space: return ProjectionKey::Arrow::Space;
    case Qt::Key_Up: return ProjectionKey::Arrow::Up;
    case Qt::Key_Left: return ProjectionKey::Arrow::Left;
    default: return ProjectionKey::Arrow::Other;
    }
}

// The focused control edits text, or lies in a dialog, a menu or a page that answers these keys itself
// (`ownsKeys`, the score editor's).
bool focusKeepsItsKeys(QQuickWindow* window)
{
    QQuickItem* focus = window ? window->activeFocusItem() : nullptr;
    if (ui::editsText(focus))
        return true;
    // The walk starts at the focused item itself and climbs the visual parents, so one marked
    // ancestor covers everything inside it. An item without the property yields an invalid
    // variant, which reads as false.
    for (QQuickItem* item = focus; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem") || item->property("ownsKeys").toBool())
            return true;
    return false;
}

} // namespace

ProjectionArrowKeys::ProjectionArrowKeys(QQuickWindow* window, std::function<bool()> live,
                                         std::function<void(int)> step, QObject* parent)
    : QObject(parent)
    , window_(window)
    , live_(std::move(live))
    , step_(std::move(step))
{
    if (window_)
        window_->installEventFilter(this);
}

ProjectionArrowKeys::~ProjectionArrowKeys()
{
    // The pointer is null here if the window was destroyed first.
    if (window_)
        window_->removeEventFilter(this);
}

bool ProjectionArrowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    ProjectionKey press;
    press.kind = key->isAutoRepeat() ? ProjectionKey::Kind::AutoRepeat : ProjectionKey::Kind::Press;
    press.key = arrowOf(key->key());
    // Meta counts too, but the keypad flag does not, since macOS sets it on plain arrow keys.
    press.shiftControlOrAlt =
        (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (press.key == ProjectionKey::Arrow::Other || press.shiftControlOrAlt)
        return false;
    press.focusInTextField = focusKeepsItsKeys(window_);
    // An empty live callback counts as not live.
    const int delta = projectionKeyStep(press, live_ && live_(), window_->isVisible());
    if (delta == 0)
        return false;
    // Taken even when no toolbar answers: a live key never reaches the control under the focus.
    if (step_)
        step_(delta);
    return true;
}

bool stepReadingToolbar(QQuickWindow* window, int delta)
{
    QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
    // The id is negative when the type is not registered, and the lookup then ends in false.
    const int type = qmlTypeId("LaSorel.Ui", 1, 0, "ProjectionSteps");
    auto* steps = engine && type >= 0 ? engine->singletonInstance<ui::ProjectionSteps*>(type) : nullptr;
    return steps && steps->step(delta);
}

} // namespace sorel::app
