/*
 * Remembers where a window was and whether it was maximised, in a JSON file of the data folder.
 * `load` sets the path and reads the stored values, `watch` supplies the query for the current
 * state, and `write` does nothing until it has both. `handle` turns window events into delayed
 * writes, and `position` returns the stored corner only if a point near it still falls on a
 * monitor.
 */
#include "core/services/window/window_bounds.h"

#include "core/io/atomic_file.h"
#include "core/json/json.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

// Whole logical pixels are stored as integers, fractional ones (scaled displays) as they are.
Json number(double value)
{
    const auto whole = static_cast<long long>(value);
    return double(whole) == value ? Json(whole) : Json(value);
}

// `value` within [low, high]; a value that is not a number gives `high`.
double within(double value, double low, double high)
{
    if (std::isnan(value))
        return high;
    // Raising `high` to at least `low` keeps `std::clamp` defined when the range is reversed: (5,
    // 10, 3) gives 10.
    return std::clamp(value, low, std::max(low, high));
}

} // namespace

QRect placeWithin(const QSizeF& size, std::optional<QPointF> corner, const QRect& workArea)
{
    const double width = within(size.width(), 1, workArea.width());
    const double height = within(size.height(), 1, workArea.height());
    const double left = workArea.left(), top = workArea.top();
    // The limit uses the already fitted width, so the right edge stays in the area: with left 0
    // and 1920 wide, an 800-wide window asked at 1500 lands at 1120, and without a corner at 560.
    const double x = corner ? within(corner->x(), left, left + workArea.width() - width)
                            : left + (workArea.width() - width) / 2;
    const double y = corner ? within(corner->y(), top, top + workArea.height() - height)
                            : top + (workArea.height() - height) / 2;
    return QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(width)), int(std::lround(height)));
}

WindowBounds::WindowBounds(DelayedCallFactory makeTimer)
    : timer_(makeTimer())
{
}

WindowBounds::~WindowBounds() = default;

void WindowBounds::load(const QString& dataFolder)
{
    path_ = QDir(dataFolder).filePath(QStringLiteral("fenetre.json"));
    rect_.reset();
    maximized_ = false;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const Json doc = json::parseOrDiscarded(file.readAll());
    if (!doc.is_object())
        return;
    // Read before the rectangle, so it survives when a coordinate is missing.
    maximized_ = doc.contains("max") && doc["max"].is_boolean() && doc["max"].get<bool>();
    for (const char* key : {"x", "y", "w", "h"})
        if (!doc.contains(key) || !doc[key].is_number())
            return;
    const double x = doc["x"].get<double>(), y = doc["y"].get<double>();
    const double w = doc["w"].get<double>(), h = doc["h"].get<double>();
    if (w > 0 && h > 0)
        rect_ = QRectF(x, y, w, h);
}

std::optional<QPointF> WindowBounds::position(qreal ratio, const QList<QRectF>& monitors) const
{
    if (!rect_)
        return std::nullopt;
    // For a 1200-wide window at (100, 50) and ratio 1.5 the point is ((100 + 80) * 1.5, (50 + 16)
    // * 1.5) = (270, 99). Right and bottom edges are excluded below, so an edge shared by two
    // monitors side by side counts for one.
    const QPointF probe((rect_->left() + std::min(rect_->width() / 2, 80.0)) * ratio, (rect_->top() + 16) * ratio);
    for (const QRectF& monitor : monitors)
        if (probe.x() >= monitor.left() && probe.x() < monitor.right() && probe.y() >= monitor.top()
            && probe.y() < monitor.bottom())
            return rect_->topLeft();
    return std::nullopt;
}

void WindowBounds::watch(std::function<WindowState()> query)
{
    query_ = std::move(query);
}

void WindowBounds::handle(WindowEvent event)
{
    // Closing writes at once, as the delayed call might not get to run any more.
    if (event == WindowEvent::Close) {
        timer_->cancel();
        write();
        return;
    }
    // Restarting the delay merges a burst of events into one write.
    timer_->cancel();
    timer_->start(writeDelayMs, [this] { write(); });
}

void WindowBounds::flushPending()
{
    if (!timer_->isPending())
        return;
    timer_->cancel();
    write();
}

bool WindowBounds::isWritePending() const
{
    return timer_->isPending();
}

void WindowBounds::write()
{
    if (!query_ || path_.isEmpty())
        return;
    const WindowState state = query_();
    maximized_ = state.maximized;
    // A maximised or minimised window keeps the last normal rectangle, so the next start restores to it.
    if (!state.maximized && !state.minimized && state.bounds.width() > 0 && state.bounds.height() > 0)
        rect_ = state.bounds;
    Json doc = Json::object();
    // Without a known rectangle only `max` is stored, and `load` then leaves `rect_` empty.
    if (rect_) {
        doc["x"] = number(rect_->x());
        doc["y"] = number(rect_->y());
        doc["w"] = number(rect_->width());
        doc["h"] = number(rect_->height());
    }
    doc["max"] = maximized_;
    try {
        writeFileAtomically(path_, json::dump(doc));
    } catch (const FileWriteError&) {
        // The next event tries again.
    }
}

} // namespace sorel
