// What the library's audio and video players share of their transport: finding a file in a list, the place a
// skip lands on, the volume and mute they keep, and what "previous" does.
#pragma once

#include "core/models/media/media_item.h"
#include "core/models/media/play_queue.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>

namespace sorel {

// The first item of `items` with `path`, or -1.
inline int indexOfPath(const QList<MediaItem>& items, const QString& path)
{
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).path == path)
            return i;
    return -1;
}

// `position` moved by `delta`, never before the start nor, once the duration is known, past the end.
inline std::chrono::microseconds skipTarget(std::chrono::microseconds position, std::chrono::microseconds delta,
                                            std::chrono::microseconds duration)
{
    std::chrono::microseconds target = std::max(position + delta, std::chrono::microseconds(0));
    if (duration > std::chrono::microseconds(0) && target > duration)
        target = duration;
    return target;
}

// The volume a player keeps (0 to 100) and its mute. A request is bounded to 0..100 and unmutes; the engine plays
// at nothing while muted and at the kept volume again once unmuted.
struct PlayerLevel {
    double volume = 100;
    bool muted = false;

    static PlayerLevel requested(double volume) { return PlayerLevel{std::clamp(volume, 0.0, 100.0), false}; }
    PlayerLevel muteToggled() const { return PlayerLevel{volume, !muted}; }
    // What the engine is set to.
    double heard() const { return muted ? 0 : volume; }
};

// Whether "previous" restarts the open file rather than open the entry before it: past 3 s, without a queue, and
// on the first entry of the play order unless the whole list repeats. `queuePosition` is the place in the play
// order, -1 without a queue.
inline bool previousRestarts(std::chrono::microseconds position, int queuePosition, PlayRepeat repeat)
{
    if (position > std::chrono::microseconds(3'000'000) || queuePosition < 0)
        return true;
    return queuePosition == 0 && repeat != PlayRepeat::all;
}

} // namespace sorel
