// The motion of the playing cursor: the soft box that rests on the played beat for most of the beat and then glides
// to the next one. The beat period is learned from the time between the beats actually reported, so the glide keeps
// pace with the music even when the reported beats drift from the written tempo.
//
// One `SolfaBeatClock` serves every cursor of one score (every window showing it runs on the one UI thread, so the
// controller's clock is read by the editor's sheets and the projection outputs alike); each cursor keeps its own
// `SolfaPlayingCursor` state. Time is injected (milliseconds), so tests run on a virtual clock.
#pragma once

#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace sorel {

class SolfaBeatClock {
public:
    using Now = std::function<std::int64_t()>;

    // Without `now`, a monotonic clock in milliseconds.
    explicit SolfaBeatClock(Now now = {});

    std::int64_t now() const { return now_(); }
    // Milliseconds since the last start of a beat; none before the first.
    std::optional<std::int64_t> sinceStart() const;
    // Seconds per beat learned from the reported beats, or none.
    std::optional<double> estimate() const { return estimate_; }
    void clearEstimate() { estimate_.reset(); }

    // Starts a beat whose length factor is `factor` (2 on a fermata): with `measure` the time since the last start,
    // divided by that beat's factor, refines the estimate when it lies within 0.12..4 s. Answers how long the move
    // to the next beat lasts, in milliseconds: the estimate (else `beatSeconds`) times `factor`.
    int start(bool measure, double factor, double beatSeconds);

private:
    Now now_;
    std::optional<std::int64_t> started_;
    std::optional<double> estimate_;
    double lastFactor_ = 1;
};

// Which measure and beat of the system a cursor shows.
using SolfaCursorBeat = std::pair<int, int>;

class SolfaPlayingCursor {
public:
    // The part of the move spent resting on the beat before gliding.
    static constexpr double rest = 0.62;
    // A cursor shown this long after the clock's last beat forgets the estimate.
    static constexpr std::int64_t staleMs = 4000;

    // Shows `beat` on the clock: a cursor that was hidden comes up (keeping the estimate only when the clock's last
    // beat is recent), another beat starts a new move, the same beat changes nothing.
    void show(SolfaBeatClock& clock, SolfaCursorBeat beat, double factor, double beatSeconds);
    // Playback stopped or the beat left the system; the clock and its estimate stay for the next cursor.
    void hide() { beat_.reset(); }

    bool visible() const { return beat_.has_value(); }
    std::optional<SolfaCursorBeat> beat() const { return beat_; }
    int moveMs() const { return moveMs_; }
    // The move from 0 to 1 over the beat, at `now`.
    double move(std::int64_t now) const;
    // The move seen through 0.62..1 with an ease-in-out curve: 0 while resting, 1 on arrival.
    double glide(std::int64_t now) const;

private:
    std::optional<SolfaCursorBeat> beat_;
    std::int64_t startedAt_ = 0;
    int moveMs_ = 0;
};

// The box between the played beat's cell and the next one at `glide`.
QRectF solfaCursorBox(const QRectF& from, const QRectF& to, double glide);

} // namespace sorel
