// What the library's audio and video players share of their transport: finding a file in a list and the place a
// skip lands on.
#pragma once

#include "core/models/media/media_item.h"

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

} // namespace sorel
