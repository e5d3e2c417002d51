// The clock every animated part of a projection advances on: either in step with the display's frames (the host
// forwards each frame) or on its own timer at a fixed rate, thinned to the engine-wide page rate when it follows
// the page. Time comes from an injectable monotonic source so the thinning can be checked without waiting.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace sorel {

// The engine-wide page frame-rate cap (none by default). Output windows never set it.
std::optional<int> pageFps();
void setPageFps(std::optional<int> fps);

class FrameClock : public QObject {
    Q_OBJECT
public:
    using Tick = std::function<void(std::chrono::microseconds elapsed)>;
    // Monotonic time in microseconds.
    using Source = std::function<std::int64_t()>;

    // `fps` none: frame-synchronised (ticks come from `frame()`); otherwise a positive fixed rate.
    FrameClock(Tick onTick, bool followsPage, std::optional<int> fps, Source source = {}, QObject* parent = nullptr);
    ~FrameClock() override;

    void start();
    void stop();
    bool isActive() const;

    std::optional<int> fps() const { return m_fps; }
    // Period of the fixed-rate timer: 1,000,000 div fps microseconds.
    std::int64_t periodUs() const;
    std::chrono::microseconds lastEmitted() const { return std::chrono::microseconds(m_lastUs); }

    // A display frame, in frame-synchronised mode; ignored while stopped or at a fixed rate.
    void frame();
    // One period of the fixed-rate timer; public so a test or a host with its own timer can drive it.
    void timerFired();

private:
    std::int64_t elapsedUs() const;

    Tick m_onTick;
    bool m_followsPage;
    std::optional<int> m_fps;
    Source m_source;
    std::int64_t m_startUs = 0;
    std::int64_t m_lastUs = 0;
    bool m_frameTicking = false;
    QTimer* m_timer = nullptr;
};

} // namespace sorel
