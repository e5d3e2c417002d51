// Where the audio being played stood at a given wall-clock instant, and which spectrum file belongs to it.
// Outputs work out the current position from it on every frame, so a new clock is sent only when playback changes.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sorel {

struct AudioClock {
    QString spectrum;          // full path of the spectrum file; empty while there is none
    std::int64_t positionMs = 0; // playback position at the anchor instant
    std::int64_t atMs = 0;       // the anchor: wall clock in ms since 1970-01-01 UTC
    bool playing = false;
    double rate = 1;             // always finite: a non-finite rate is taken as 1

    // Builds a clock; a non-finite rate becomes 1, so it neither reaches JSON nor makes every report differ.
    static AudioClock make(QString spectrum, std::int64_t positionMs, std::int64_t atMs, bool playing, double rate);

    // "spectrum", "positionMs", "atMs", "playing", and "rate" only when it is not exactly 1.
    Json toJson() const;
    // No clock unless `value` is an object; a present key of the wrong type throws JsonReadError.
    static std::optional<AudioClock> fromJson(const Json& value);

    // The position in seconds at wall-clock instant `tMs`, not clamped to the audio's length.
    double secondsAt(std::int64_t tMs) const;

    bool operator==(const AudioClock& other) const = default;
};

std::size_t qHash(const AudioClock& clock, std::size_t seed = 0);

} // namespace sorel
