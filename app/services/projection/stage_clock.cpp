/*
 * Keeps one sampled time and the countdown worked out from it, so the clock and countdown texts
 * agree between ticks. The one-second timer and a new target both go through tick(), which samples
 * the time, recomputes the countdown and then announces both with one signal.
 */
#include "app/services/projection/stage_clock.h"

#include <QVariantMap>

namespace sorel::app {

StageClock::StageClock(QObject* parent)
    : QObject(parent)
    , now_(QDateTime::currentDateTime())
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &StageClock::tick);
    timer_.start();
}

void StageClock::setCountdownTarget(const QDateTime& target)
{
    target_ = target;
    // Without this a new target would show the old countdown for up to a second.
    tick();
}

void StageClock::tick()
{
    now_ = QDateTime::currentDateTime();
    // An invalid target is passed on as no target at all.
    countdown_ = stageCountdown(target_.isValid() ? std::optional<QDateTime>(target_) : std::nullopt, now_);
    Q_EMIT changed();
}

QVariantMap StageClock::layout(double width, const QString& stageMessage) const
{
    const StageLayout zones = stageLayout(width, stageMessage);
    return {{QStringLiteral("scale"), zones.scale},
            {QStringLiteral("hasMessage"), zones.hasMessage},
            {QStringLiteral("clock"), zones.clock},
            {QStringLiteral("countdown"), zones.countdown},
            {QStringLiteral("message"), zones.message},
            {QStringLiteral("currentLabel"), zones.currentLabel},
            {QStringLiteral("current"), zones.current},
            {QStringLiteral("nextLabel"), zones.nextLabel},
            {QStringLiteral("next"), zones.next}};
}

} // namespace sorel::app

#include "moc_stage_clock.cpp"
