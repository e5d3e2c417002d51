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

// The size of the time in a countdown box of `width` x `height` pixels: min(0.42 height, 0.26 width); the caption
// takes 0.28 of it and the end text 0.4.
double countdownTimeSize(double width, double height);
inline constexpr double countdownCaptionShare = 0.28;
inline constexpr double countdownEndShare = 0.4;

} // namespace sorel
