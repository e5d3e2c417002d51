// The dates of a stored score: microseconds since 1970 and whether the time is held in UTC (it was read with a zone
// designator) or in local time (as the program makes every time). Written back as they were read, so
// "2025-03-09T18:04:11.250417" and "2025-01-05T10:00:00.000Z" survive a load and a save unchanged.
#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace sorel {

struct ScoreTime {
    std::int64_t microsSinceEpoch = 0;
    bool utc = false;

    // The current local time, to the microsecond.
    static ScoreTime now();
    // ISO 8601: a date alone (midnight local time), a date and time with or without fractional seconds, with "Z"
    // or a numeric offset (then held in UTC). None for any other text.
    static std::optional<ScoreTime> parse(const QString& text);
    // "2025-03-09T18:04:11.250", three more digits when the microseconds are not zero, "Z" when held in UTC.
    QString toText() const;

    // Ordered by the instant alone; two values that differ only in how they are held are equivalent.
    std::weak_ordering operator<=>(const ScoreTime& other) const
    {
        return microsSinceEpoch <=> other.microsSinceEpoch;
    }
    bool operator==(const ScoreTime& other) const = default;
};

} // namespace sorel
