// The numbers of the built-in countdown: the whole seconds left before a target time, and how they are written
// on screen ("01:31" under an hour, "1:02:05" from the first hour on).
#pragma once

#include <QDateTime>
#include <QString>

namespace sorel {

// ceil((target - now) / 1 s) on whole milliseconds; zero or negative once the target is reached.
qint64 countdownSeconds(const QDateTime& target, const QDateTime& now);

// "MM:SS" below 3,600 s, "H:MM:SS" from there on; meant for n >= 1.
QString countdownText(qint64 seconds);

} // namespace sorel
