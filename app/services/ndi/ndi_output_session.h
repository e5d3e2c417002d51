// Paces the off-screen rendering of one NDI output: at most 30 renders a second, only while a receiver is
// connected, the last frame sent again every second, and each frame handed to the output's NDI source.
#pragma once

#include "app/services/ndi/offscreen_renderer.h"
#include "core/services/ndi/ndi_runtime.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace sorel::app {

class NdiOutputSession : public QObject {
    Q_OBJECT
public:
    // Wall-clock milliseconds; tests give virtual time.
    using Clock = std::function<std::int64_t()>;

    // The tick period of a frame rate: the format's own, never shorter than a thirtieth of a second, in whole
    // microseconds. The format must be valid (see ndiFormatProblem).
    static std::chrono::microseconds tickInterval(std::int64_t rateN, std::int64_t rateD);

    // Renders `control` at width × height and publishes the NDI source `name`; throws NdiStateError when the
    // runtime refuses the name and a SorelError when no off-screen renderer can be made. The format must be valid.
    NdiOutputSession(std::unique_ptr<QQuickItem> control, std::int64_t width, std::int64_t height, const QString& name,
        const std::shared_ptr<Ndi>& runtime, std::int64_t rateN, std::int64_t rateD, Clock clock = {},
        QObject* parent = nullptr);
    ~NdiOutputSession() override;

    // A new capture is wanted (a payload, an audio clock or a score beat was applied).
    void markDirty() { dirty_ = true; }
    // The view plays a video or a web page: render at every tick.
    void setContinuous(bool on) { continuous_ = on; }
    // The backdrop is transparent: send straight alpha, marked as having alpha.
    void setTransparent(bool on) { transparent_ = on; }
    // The output shows the received NDI feed: nothing is captured or sent.
    void setRemote(bool on) { remote_ = on; }

    std::chrono::microseconds interval() const { return interval_; }
    bool isClosed() const { return !sender_ || sender_->closed(); }
    OffscreenRenderer* renderer() const { return renderer_; }

    // Stops the ticks, drops the last frame, destroys the NDI source and the off-screen tree. Final.
    void close();

signals:
    // After every tick, every capture (also a failed one) and every frame sent.
    void ticked();
    void captured();
    void sent();

private:
    QCoro::Task<void> tick();
    QCoro::Task<void> step();

    std::int64_t width_;
    std::int64_t height_;
    std::int64_t rateN_;
    std::int64_t rateD_;
    Clock clock_;
    OffscreenRenderer* renderer_ = nullptr;
    std::unique_ptr<NdiSender> sender_;
    QTimer timer_;
    std::chrono::microseconds interval_;
    bool continuous_ = false;
    bool transparent_ = false;
    bool remote_ = false;
    bool busy_ = false;
    int connections_ = 0;
    std::int64_t lastPoll_ = 0;
    std::int64_t lastSent_ = 0;
    std::optional<QByteArray> lastBytes_;
    bool dirty_ = true;
};

} // namespace sorel::app
