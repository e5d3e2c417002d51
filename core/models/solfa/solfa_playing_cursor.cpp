/*
 * Turns reported beats into a position between two cells. `show` starts a move on the shared
 * clock, which learns from the gap since the previous start and answers the move's length. `move`
 * and `glide` turn a later time into progress, and `solfaCursorBox` blends the two boxes by it.
 * The time passed in must come from the same clock.
 */
#include "core/models/solfa/solfa_playing_cursor.h"

#include <QEasingCurve>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sorel {

SolfaBeatClock::SolfaBeatClock(Now now)
    : now_(now ? std::move(now) : Now([] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch()).count());
    }))
{
}

std::optional<std::int64_t> SolfaBeatClock::sinceStart() const
{
    if (!started_)
        return std::nullopt;
    return now_() - *started_;
}

int SolfaBeatClock::start(bool measure, double factor, double beatSeconds)
{
    const std::int64_t at = now_();
    if (measure && started_) {
        // The gap belongs to the beat that just ended, so its own factor applies: 1.2 s on a
        // fermata of factor 2 counts as 0.6 s.
        const double observed = double(at - *started_) / 1000.0 / lastFactor_;
        if (observed > 0.12 && observed < 4.0)
            estimate_ = estimate_ ? 0.6 * *estimate_ + 0.4 * observed : observed;
    }
    started_ = at;
    lastFactor_ = factor;
    return int(std::lround(estimate_.value_or(beatSeconds) * factor * 1000));
}

void SolfaPlayingCursor::show(SolfaBeatClock& clock, SolfaCursorBeat beat, double factor, double beatSeconds)
{
    if (beat_ == beat)
        return;
    bool measure = true;
    if (!beat_) {
        const std::optional<std::int64_t> since = clock.sinceStart();
        measure = since && *since < staleMs;
        if (!measure)
            clock.clearEstimate();
    }
    beat_ = beat;
    moveMs_ = clock.start(measure, factor, beatSeconds);
    startedAt_ = clock.now();
}

double SolfaPlayingCursor::move(std::int64_t now) const
{
    // A move without length counts as arrived, which also avoids a division by zero.
    if (!beat_ || moveMs_ <= 0)
        return beat_ ? 1 : 0;
    return std::clamp(double(now - startedAt_) / double(moveMs_), 0.0, 1.0);
}

double SolfaPlayingCursor::glide(std::int64_t now) const
{
    static const QEasingCurve easeInOut(QEasingCurve::InOutCubic);
    const double m = move(now);
    if (m <= rest)
        return 0;
    // At 0.81 of the move this is 0.19 / 0.38, halfway along the glide.
    return easeInOut.valueForProgress((m - rest) / (1 - rest));
}

QRectF solfaCursorBox(const QRectF& from, const QRectF& to, double glide)
{
    const auto mix = [glide](double a, double b) { return a + (b - a) * glide; };
    return QRectF(QPointF(mix(from.left(), to.left()), mix(from.top(), to.top())),
        QPointF(mix(from.right(), to.right()), mix(from.bottom(), to.bottom())));
}

} // namespace sorel
