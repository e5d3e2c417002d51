/*
 * Keeps one geometry for the return window and derives its placement, the page's free room and the
 * reserved area from it. A gesture runs begin, then move or resize steps, then end: the steps
 * replace live_, which hides the controller's resting geometry until end clears it and commits the
 * result. Box reports come back from the view through report, which reduces them to an exclusion
 * area.
 */
#include "core/controllers/projection/return_window_overlay.h"

#include "core/services/interface_state/interface_state.h"

namespace sorel {

ReturnWindowOverlay::ReturnWindowOverlay(
    ReturnWindowController& window, std::unique_ptr<DelayTimer> reportTimer, QObject* parent)
    : QObject(parent)
    , window_(window)
    , reportTimer_(std::move(reportTimer))
{
    connect(&window_, &ReturnWindowController::changed, this, [this] {
        emit geometryChanged();
        emit reportWanted();
    });
}

ReturnWindowOverlay::~ReturnWindowOverlay()
{
    // The pending callback captures this, so it is cancelled first; clearing the area then tells
    // listeners to give the space back.
    reportTimer_->stop();
    setExclusion(std::nullopt);
}

void ReturnWindowOverlay::setArea(QSizeF area)
{
    if (area == area_)
        return;
    area_ = area;
    emit geometryChanged();
    emit reportWanted();
}

bool ReturnWindowOverlay::pinned() const
{
    return window_.state().pinned;
}

ReturnWindowGeometry ReturnWindowOverlay::geometry() const
{
    if (live_)
        return *live_;
    const ReturnWindowState& s = window_.state();
    return restingReturnWindow(s.pinned, s.position, s.width, s.screenHeight, area_);
}

double ReturnWindowOverlay::room() const
{
    const ReturnWindowState& s = window_.state();
    return returnWindowRoom(geometry(), s.pinned, s.position.has_value());
}

void ReturnWindowOverlay::setLive(const std::optional<ReturnWindowGeometry>& live)
{
    live_ = live;
    emit geometryChanged();
}

void ReturnWindowOverlay::begin()
{
    if (!live_)
        setLive(geometry());
}

void ReturnWindowOverlay::move(QPointF delta)
{
    setLive(movedReturnWindow(geometry(), delta, area_, pinned()));
}

void ReturnWindowOverlay::resize(ReturnWindowEdge edge, QPointF delta)
{
    setLive(resizedReturnWindow(geometry(), edge, delta, area_, pinned()));
    // A running timer is not restarted, so a long drag still reports at intervals: steps at 0, 30
    // and 60 ms give one report at 80 ms.
    if (pinned() && !reportTimer_->active())
        reportTimer_->start(80, [this] { emit reportWanted(); });
}

void ReturnWindowOverlay::end()
{
    if (!live_)
        return;
    // Copied and cleared before the controller is called, so a handler of its changed signal that
    // reads geometry() gets the resting place, not the ended gesture's.
    const ReturnWindowGeometry done = *live_;
    live_.reset();
    // A docked window commits only its size.
    if (!pinned())
        window_.move(QPointF(done.left, done.top));
    window_.resize(done.height, done.width);
    emit geometryChanged();
    emit reportWanted();
}

void ReturnWindowOverlay::togglePin()
{
    const ReturnWindowGeometry at = geometry();
    window_.togglePin(QPointF(at.left, at.top));
}

void ReturnWindowOverlay::report(const std::optional<QRectF>& box)
{
    setExclusion(box && pinned() ? std::optional<QRectF>(returnWindowExclusion(*box)) : std::nullopt);
}

void ReturnWindowOverlay::setExclusion(const std::optional<QRectF>& area)
{
    // Reports may follow every frame; dropping equal areas keeps a layout that reacts to
    // exclusionChanged from triggering itself endlessly.
    if (area == exclusion_)
        return;
    exclusion_ = area;
    emit exclusionChanged();
}

} // namespace sorel
