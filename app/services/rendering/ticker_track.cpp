/*
 * Turns elapsed clock time, item width, text width and speed into the left edge of a scrolling
 * message. Each clock tick and each changed input ends in place(), which computes the position
 * afresh from the total elapsed time rather than adding steps, and signals only when the result
 * differs.
 */
#include "app/services/rendering/ticker_track.h"

#include "app/services/rendering/animation_rate.h"
#include "core/models/rendering/ticker_motion.h"

namespace sorel::app {

TickerTrack::TickerTrack(QQuickItem* parent)
    : QQuickItem(parent)
{
}

TickerTrack::~TickerTrack() = default;

void TickerTrack::setSpeed(double speed)
{
    if (speed == speed_)
        return;
    speed_ = speed;
    emit trackChanged();
    place();
}

void TickerTrack::setTextWidth(double width)
{
    if (width == textWidth_)
        return;
    textWidth_ = width;
    emit trackChanged();
    place();
}

double TickerTrack::fontSize() const { return tickerFontSize; }
double TickerTrack::bandHeight() const { return tickerFontSize * tickerBandShare; }

void TickerTrack::componentComplete()
{
    QQuickItem::componentComplete();
    // Replaces any clock made earlier, so a host calls useTimeSource() after completion for its
    // source to stay in use.
    startClock({});
}

void TickerTrack::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        place();
}

void TickerTrack::useTimeSource(FrameClock::Source source)
{
    startClock(std::move(source));
}

void TickerTrack::startClock(FrameClock::Source source)
{
    // The clock is a child of the item and goes with it.
    delete clock_;
    elapsed_ = std::chrono::microseconds(0);
    clock_ = new ItemFrameClock(this, [this](std::chrono::microseconds elapsed) {
        elapsed_ = elapsed;
        place();
    }, std::move(source));
    clock_->start();
    place();
}

void TickerTrack::place()
{
    // Microseconds become seconds to match a speed in pixels per second: 2,500,000 gives 2.5.
    const double left = tickerLeft(width(), textWidth_, speed_, double(elapsed_.count()) / 1e6);
    if (left == textLeft_)
        return;
    textLeft_ = left;
    emit textLeftChanged();
}

} // namespace sorel::app

#include "moc_ticker_track.cpp"
