// The built-in countdown's clock: checks the seconds left four times a second and announces a change only when
// the shown number changes, so the countdown is redrawn at most once per second.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace sorel::app {

class CountdownClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The end of the countdown; an invalid date-time counts as already reached.
    Q_PROPERTY(QDateTime target READ target WRITE setTarget NOTIFY shownChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY shownChanged)
    // "01:31", "1:02:05"; empty once ended.
    Q_PROPERTY(QString timeText READ timeText NOTIFY shownChanged)
    // The caption's and the end text's sizes as shares of the time's.
    Q_PROPERTY(double captionShare READ captionShare CONSTANT)
    Q_PROPERTY(double endShare READ endShare CONSTANT)
public:
    using WallClock = std::function<QDateTime()>;
    static constexpr int checkMs = 250;

    explicit CountdownClock(QObject* parent = nullptr);

    QDateTime target() const { return target_; }
    void setTarget(const QDateTime& target);
    bool ended() const { return seconds_ < 1; }
    QString timeText() const;
    double captionShare() const;
    double endShare() const;

    // Tells the time from `clock` from now on, checking at once (the current time by default).
    void useClock(WallClock clock);

    // The main size of the countdown in a box of that size, and the widest digit of `font`: each digit of the
    // time takes that width, so the time does not shift from one second to the next.
    Q_INVOKABLE double timeSize(double width, double height) const;
    Q_INVOKABLE double digitWidth(const QFont& font) const;

Q_SIGNALS:
    void shownChanged();

private:
    void check();

    QTimer timer_;
    WallClock clock_;
    QDateTime target_;
    qint64 seconds_ = 0;
};

} // namespace sorel::app
