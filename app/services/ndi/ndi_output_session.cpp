/*
 * Drives one NDI output from a timer: each tick runs step(), which polls for receivers, captures
 * the off-screen scene when something changed and sends the frame. The capture is awaited, so
 * further ticks, close() or even destruction can happen in between; `busy_` and the QPointer
 * guards deal with that. The last captured bytes are kept so that a still picture can be sent
 * again without rendering.
 */
#include "app/services/ndi/ndi_output_session.h"

#include <QDateTime>
#include <QPointer>
#include <QQuickItem>

#include <cmath>
#include <exception>

namespace sorel::app {

namespace {

constexpr std::int64_t maxCapturesPerSecond = 30;
// Receivers are polled at most this often while one is connected, and a still frame is sent again this often.
constexpr std::int64_t pollMs = 1000;
constexpr std::int64_t resendMs = 1000;

} // namespace

// The longer of the two periods wins: 25/1 gives 40000 µs, while 60000/1001 would be 16683 µs and
// is held at 33333 µs.
std::chrono::microseconds NdiOutputSession::tickInterval(std::int64_t rateN, std::int64_t rateD)
{
    const double formatMicros = double(rateD) * 1'000'000.0 / double(rateN);
    const double capMicros = 1'000'000.0 / double(maxCapturesPerSecond);
    return std::chrono::microseconds(std::llround(std::max(formatMicros, capMicros)));
}

NdiOutputSession::NdiOutputSession(std::unique_ptr<QQuickItem> control, std::int64_t width, std::int64_t height,
    const QString& name, const std::shared_ptr<Ndi>& runtime, std::int64_t rateN, std::int64_t rateD, Clock clock,
    QObject* parent)
    : QObject(parent)
    , width_(width)
    , height_(height)
    , rateN_(rateN)
    , rateD_(rateD)
    , clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
    , interval_(tickInterval(rateN, rateD))
{
    // Held by a unique_ptr until the sender exists: if sender() throws, the renderer and its item
    // are still destroyed.
    auto renderer = std::make_unique<OffscreenRenderer>(std::move(control), QSize(int(width), int(height)));
    sender_ = runtime->sender(name);
    renderer_ = renderer.release();
    renderer_->setParent(this);

    // A timer counts whole milliseconds: rounded up, so that the cap of 30 a second holds.
    timer_.setTimerType(Qt::PreciseTimer);
    // 33333 µs becomes 34 ms; rounding down to 33 ms would exceed the cap.
    timer_.setInterval(std::chrono::ceil<std::chrono::milliseconds>(interval_));
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
}

NdiOutputSession::~NdiOutputSession()
{
    close();
}

// May be called more than once, as the destructor calls it again. The closed sender is kept, and
// isClosed() then stops later steps before they reach the deleted renderer.
void NdiOutputSession::close()
{
    timer_.stop();
    lastBytes_.reset();
    if (sender_)
        sender_->close();
    delete renderer_;
    renderer_ = nullptr;
}

QCoro::Task<void> NdiOutputSession::tick()
{
    QPointer<NdiOutputSession> self(this);
    co_await step();
    if (self)
        emit ticked();
}

QCoro::Task<void> NdiOutputSession::step()
{
    // A capture can outlast the timer period; `busy_` makes the ticks in between return at once
    // instead of starting a second one.
    if (busy_ || remote_ || isClosed())
        co_return;
    const std::int64_t now = clock_();
    // Polled at every tick while nobody is connected, once a second while somebody is.
    if (connections_ == 0 || now - lastPoll_ > pollMs) {
        lastPoll_ = now;
        connections_ = sender_->connections();
    }
    if (connections_ > 0) {
        const bool render = renderer_->isDirty() || dirty_ || continuous_;
        if (render || (lastBytes_ && now - lastSent_ > resendMs)) {
            busy_ = true;
            QPointer<NdiOutputSession> self(this);
            try {
                bool ok = true;
                if (render || !lastBytes_) {
                    // Cleared before the await, so a markDirty() during the capture stays set and
                    // leads to another one.
                    dirty_ = false;
                    std::optional<QByteArray> bytes = co_await renderer_->capture(transparent_);
                    // The session may have been deleted during the capture; no member may be
                    // touched then, not even `busy_`.
                    if (!self)
                        co_return;
                    lastBytes_ = std::move(bytes);
                    ok = lastBytes_.has_value();
                    emit captured();
                }
                if (ok && lastBytes_ && !isClosed()) {
                    sender_->send(*lastBytes_, int(width_), int(height_), transparent_, int(rateN_), int(rateD_));
                    // Read again rather than using `now`, because the capture may have taken time
                    // and the resend delay counts from the actual send.
                    lastSent_ = clock_();
                    emit sent();
                }
            } catch (const std::exception&) {
                // The next tick tries again.
            }
            if (!self)
                co_return;
            busy_ = false;
        }
    }
}

} // namespace sorel::app

#include "moc_ndi_output_session.cpp"
