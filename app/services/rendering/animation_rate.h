// The rate cap placed above an animated subtree (the return preview asks 20 frames a second, the template editor
// 30), read once by each animation when it builds its frame clock; and the glue that feeds a frame-synchronised
// clock from its item's window, asking for the next frame while the clock runs.
#pragma once

#include "core/services/rendering/frame_clock.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace sorel::app {

class AnimationRate : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int fps READ fps WRITE setFps NOTIFY rateChanged)
    Q_PROPERTY(bool followsPage READ followsPage WRITE setFollowsPage NOTIFY rateChanged)
public:
    using QQuickItem::QQuickItem;

    int fps() const { return m_fps; }
    void setFps(int fps);
    bool followsPage() const { return m_followsPage; }
    void setFollowsPage(bool follows);

    // The nearest rate above `item` (the item itself included); none when there is none or it is not positive.
    static std::optional<int> of(const QQuickItem* item);
    // The nearest followsPage above `item`; false when there is no rate above.
    static bool followsPageOf(const QQuickItem* item);

signals:
    void rateChanged();

private:
    static const AnimationRate* nearest(const QQuickItem* item);

    int m_fps = 0;
    bool m_followsPage = false;
};

// Builds the frame clock of `item` from the rate above it; in frame mode each rendered frame of the item's window
// ticks the clock and asks for the next frame while the clock is running.
class ItemFrameClock : public QObject {
    Q_OBJECT
public:
    // `source`: the clock's monotonic time, the steady clock when none is given.
    ItemFrameClock(QQuickItem* item, FrameClock::Tick onTick, FrameClock::Source source = {});

    FrameClock& clock() { return *m_clock; }
    void start();
    void stop();

private:
    void attachWindow(QQuickWindow* window);

    QPointer<QQuickItem> m_item;
    std::unique_ptr<FrameClock> m_clock;
    QMetaObject::Connection m_frames;
};

} // namespace sorel::app
