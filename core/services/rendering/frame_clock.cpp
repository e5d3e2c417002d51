/*
 * Ticks come either from frame(), which the host calls, or, when there is a rate, from a QTimer
 * that start() creates and stop() discards. Both paths measure from m_startUs and store the time
 * in m_lastUs before calling back. The page rate is a process-wide atomic that clocks following
 * the page read at each timeout, so running clocks pick up a change.
 */
#include "core/services/rendering/frame_clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace sorel {

namespace {
// 0 stands for none; rates are always positive where they are set.
std::atomic<int> g_pageFps{0};

std::int64_t steadyMicros()
{
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.nsecsElapsed() / 1000;
}
} // namespace

std::optional<int> pageFps()
{
    const int value = g_pageFps.load();
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

void setPageFps(std::optional<int> fps)
{
    g_pageFps.store(fps && *fps > 0 ? *fps : 0);
}

FrameClock::FrameClock(Tick onTick, bool followsPage, std::optional<int> fps, Source source, QObject* parent)
    : QObject(parent)
    , m_onTick(std::move(onTick))
    , m_followsPage(followsPage)
    // A zero or negative rate cannot time anything: it falls back to frame synchronisation.
    , m_fps(fps && *fps > 0 ? fps : std::nullopt)
    , m_source(source ? std::move(source) : Source(steadyMicros))
{
}

FrameClock::~FrameClock() = default;

std::int64_t FrameClock::periodUs() const
{
    return m_fps ? 1'000'000 / *m_fps : 0;
}

std::int64_t FrameClock::elapsedUs() const
{
    return m_source() - m_startUs;
}

void FrameClock::start()
{
    if (!m_fps) {
        m_startUs = m_source();
        m_lastUs = 0;
        m_frameTicking = true;
        return;
    }
    if (m_timer)
        return;
    m_startUs = m_source();
    m_lastUs = 0;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    // The interval is in whole milliseconds: 60 per second gives 16,666 microseconds and so 16 ms.
    // Above 1000 per second it would come to 0, hence the minimum of 1.
    m_timer->setInterval(std::chrono::milliseconds(std::max<std::int64_t>(1, periodUs() / 1000)));
    connect(m_timer, &QTimer::timeout, this, &FrameClock::timerFired);
    m_timer->start();
}

void FrameClock::stop()
{
    m_frameTicking = false;
    if (m_timer) {
        m_timer->stop();
        // The callback may call stop() from within this timer's own timeout signal, so the timer
        // has to outlive that call.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

bool FrameClock::isActive() const
{
    return m_fps ? m_timer != nullptr : m_frameTicking;
}

void FrameClock::frame()
{
    if (m_fps || !m_frameTicking)
        return;
    m_lastUs = elapsedUs();
    if (m_onTick)
        m_onTick(std::chrono::microseconds(m_lastUs));
}

void FrameClock::timerFired()
{
    if (!m_timer)
        return;
    const std::int64_t e = elapsedUs();
    const std::optional<int> cap = m_followsPage ? pageFps() : std::nullopt;
    // Three quarters of the cap's period is enough: for a cap of 30 it is 25,000 microseconds, so
    // a 16 ms timer skips at 16,000 and ticks at 32,000. A skip leaves m_lastUs alone, so the gap
    // adds up.
    if (cap && *cap < *m_fps && e - m_lastUs < 750'000 / *cap)
        return;
    m_lastUs = e;
    if (m_onTick)
        m_onTick(std::chrono::microseconds(e));
}

} // namespace sorel
