/*
 * Converts between ISO 8601 text and a count of microseconds since 1970. QDateTime works in
 * milliseconds, so it handles only the calendar and zone part, and the microseconds are carried
 * beside it in both directions. The utc flag set while parsing decides how the text is written
 * again.
 */
#include "core/models/scores/score_time.h"

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>

namespace sorel {

namespace {

constexpr std::int64_t microsPerMilli = 1000;

// C++ division truncates toward zero, which is wrong for times before 1970. For -1 by 1000 the
// quotient is 0 with remainder -1, so the result is lowered to -1.
std::int64_t floorDiv(std::int64_t value, std::int64_t by)
{
    const std::int64_t quotient = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? quotient - 1 : quotient;
}

} // namespace

ScoreTime ScoreTime::now()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false};
}

std::optional<ScoreTime> ScoreTime::parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks only digit counts; a date such as February 30 is refused by isValid
    // below.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const bool hasTime = match.hasCaptured(4) && !match.captured(4).isEmpty();
    const QTime time = hasTime ? QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                                       match.captured(6).isEmpty() ? 0 : match.captured(6).toInt())
                               : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Fractional digits beyond the microsecond are dropped.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    // Padding on the right keeps the place value: ".25" becomes "250000", which is 250000
    // microseconds.
    const std::int64_t micros = fraction.toLongLong();
    const QString zone = match.captured(8);
    QDateTime at;
    bool utc = false;
    if (zone.isEmpty()) {
        at = QDateTime(date, time, Qt::LocalTime);
    } else {
        utc = true;
        int offsetSeconds = 0;
        if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
            // "+05:30" gives the digits "0530", hence 5 * 3600 + 30 * 60 = 19800 seconds; "+05"
            // has no minutes part.
            const QString digits = zone.mid(1).remove(QLatin1Char(':'));
            offsetSeconds = digits.left(2).toInt() * 3600 + (digits.size() > 2 ? digits.mid(2, 2).toInt() * 60 : 0);
            if (zone.startsWith(QLatin1Char('-')))
                offsetSeconds = -offsetSeconds;
        }
        at = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    }
    if (!at.isValid())
        return std::nullopt;
    // The QDateTime was built from whole seconds, so adding the fraction here does not count it
    // twice.
    return ScoreTime{at.toMSecsSinceEpoch() * microsPerMilli + micros, utc};
}

QString ScoreTime::toText() const
{
    const std::int64_t millis = floorDiv(microsSinceEpoch, microsPerMilli);
    // Flooring keeps this remainder within 0 to 999, also before 1970, so it fits the three digits
    // appended below.
    const int micros = int(microsSinceEpoch - millis * microsPerMilli);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(millis, utc ? Qt::UTC : Qt::LocalTime);
    QString out = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        out += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    if (utc)
        out += QLatin1Char('Z');
    return out;
}

} // namespace sorel
