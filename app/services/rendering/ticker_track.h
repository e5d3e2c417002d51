// The ticker's motion: a frame clock that starts with the item (at the rate of the nearest AnimationRate) and the
// left edge of the message at the clock's time. A new message or speed keeps the running clock; only a new item
// starts again at the right edge.
#pragma once

#include "core/services/rendering/frame_clock.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace sorel::app {

class ItemFrameClock;

class TickerTrack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Pixels per second.
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY trackChanged)
    // The message's width on one line, in pixels.
    Q_PROPERTY(double textWidth READ textWidth WRITE setTextWidth NOTIFY trackChanged)
    // Where the message's left edge is now, across the item's width.
    Q_PROPERTY(double textLeft READ textLeft NOTIFY textLeftChanged)
    // The band's font size and height in design units.
    Q_PROPERTY(double fontSize READ fontSize CONSTANT)
    Q_PROPERTY(double bandHeight READ bandHeight CONSTANT)
public:
    explicit TickerTrack(QQuickItem* parent = nullptr);
    ~TickerTrack() override;

    double speed() const { return speed_; }
    void setSpeed(double speed);
    double textWidth() const { return textWidth_; }
    void setTextWidth(double width);
    double textLeft() const { return textLeft_; }
    double fontSize() const;
    double bandHeight() const;
    std::chrono::microseconds elapsed() const { return elapsed_; }

    // Starts the clock again on `source` (monotonic microseconds), for a host that keeps its own time.
    void useTimeSource(FrameClock::Source source);

Q_SIGNALS:
    void trackChanged();
    void textLeftChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void startClock(FrameClock::Source source);
    void place();

    ItemFrameClock* clock_ = nullptr;
    std::chrono::microseconds elapsed_{0};
    double speed_ = 0;
    double textWidth_ = 0;
    double textLeft_ = 0;
};

} // namespace sorel::app
