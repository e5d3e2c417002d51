// The stage view's clock: the time of day and the countdown, rebuilt once a second while the view exists.
#pragma once

#include "core/models/projection/stage_view_model.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class StageClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The service's start, or an invalid date-time for none.
    Q_PROPERTY(QDateTime countdownTarget READ countdownTarget WRITE setCountdownTarget NOTIFY changed)
    Q_PROPERTY(QString clockText READ clockText NOTIFY changed)
    Q_PROPERTY(bool hasCountdown READ hasCountdown NOTIFY changed)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY changed)
    Q_PROPERTY(QColor countdownColor READ countdownColor NOTIFY changed)
public:
    explicit StageClock(QObject* parent = nullptr);

    QDateTime countdownTarget() const { return target_; }
    void setCountdownTarget(const QDateTime& target);
    QString clockText() const { return stageClockText(now_.time()); }
    bool hasCountdown() const { return countdown_.has_value(); }
    QString countdownText() const { return countdown_ ? countdown_->text : QString(); }
    QColor countdownColor() const { return countdown_ ? QColor::fromRgba(countdown_->color) : QColor(); }

    // The layout helpers the view binds to.
    Q_INVOKABLE QString currentLabel(const QString& title) const { return stageCurrentLabel(title); }
    Q_INVOKABLE QString nextLabel(const QString& title) const { return stageNextLabel(title); }
    Q_INVOKABLE QVariantMap layout(double width, const QString& stageMessage) const;

Q_SIGNALS:
    void changed();

private:
    void tick();

    QTimer timer_;
    QDateTime now_;
    QDateTime target_;
    std::optional<StageCountdown> countdown_;
};

} // namespace sorel::app
