#include "core/models/rendering/countdown_text.h"

#include <algorithm>

namespace sorel {

qint64 countdownSeconds(const QDateTime& target, const QDateTime& now)
{
    const qint64 ms = now.msecsTo(target);
    // Ceiling division that also holds for negative values.
    return ms > 0 ? (ms + 999) / 1000 : -((-ms) / 1000);
}

QString countdownText(qint64 seconds)
{
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
    return QString::number(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':')
        + two(seconds % 60);
}

double countdownTimeSize(double width, double height)
{
    return std::max(0.0, std::min(0.42 * height, 0.26 * width));
}

} // namespace sorel
