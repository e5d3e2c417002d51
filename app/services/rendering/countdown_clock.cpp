/*
 * Reduces the target and the wall clock to one number, the seconds left, from which the ended
 * state and the text follow. The timer, a new target and a replaced clock all go through check(),
 * which signals only when that number differs from the stored one.
 */
#include "app/services/rendering/countdown_clock.h"

#include "core/models/rendering/countdown_text.h"

#include <QFontMetricsF>

#include <algorithm>

namespace sorel::app {

CountdownClock::CountdownClock(QObject* parent)
    : QObject(parent)
    , clock_([] { return QDateTime::currentDateTime(); })
{
    // Checking more often than once a second keeps a late timer from easily skipping a number.
    timer_.setInterval(checkMs);
    connect(&timer_, &QTimer::timeout, this, &CountdownClock::check);
    timer_.start();
}

void CountdownClock::setTarget(const QDateTime& target)
{
    if (target == target_)
        return;
    target_ = target;
    check();
    // A new target is shown at once, even with the same number of seconds left.
    emit shownChanged();
}

void CountdownClock::useClock(WallClock clock)
{
    clock_ = std::move(clock);
    check();
}

QString CountdownClock::timeText() const
{
    return ended() ? QString() : countdownText(seconds_);
}

void CountdownClock::check()
{
    // An invalid target gives 0, which ended() treats as reached.
    const qint64 seconds = target_.isValid() ? countdownSeconds(target_, clock_()) : 0;
    if (seconds == seconds_)
        return;
    seconds_ = seconds;
    emit shownChanged();
}

double CountdownClock::captionShare() const { return countdownCaptionShare; }
double CountdownClock::endShare() const { return countdownEndShare; }

double CountdownClock::timeSize(double width, double height) const
{
    return countdownTimeSize(width, height);
}

double CountdownClock::digitWidth(const QFont& font) const
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    // In a proportional font the digits can differ in width, so all ten are measured.
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

} // namespace sorel::app

#include "moc_countdown_clock.cpp"
