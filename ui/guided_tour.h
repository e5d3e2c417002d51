// The guided tour: its thirteen steps, the registry of the controls it points at (the rail's and the menu bar's,
// by tour key), the tour's course from step to step, the geometry of the hole and of the card, and the painter of
// the dimmed window with its lit hole. At most one tour runs in the process.
#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace sorel::ui {

struct TourStep {
    QString key;   // the tour key of the control shown; empty for a step that points at nothing
    QString icon;  // catalogue or interface icon name
    QString title; // French, with the placeholder {app}
    QString text;  // French
};

// The thirteen steps in their order.
const QList<TourStep>& tourSteps();
// The steps a tour starting now shows: those without a key, and those whose control is on screen.
QList<TourStep> shownTourSteps(const std::function<bool(const QString&)>& onScreen);

inline constexpr double tourCardWidth = 360;
inline constexpr double tourCardPlacementHeight = 230;

// A step's target: its control's rectangle grown by 6 on every side; none without a control.
std::optional<QRectF> tourTarget(const std::optional<QRectF>& control);
// The hole at move progress `t` (0 to 1, eased here) from `from` to `to`; an absent end stands for the empty
// rectangle at the window's centre, and the hole is absent only when both ends are.
std::optional<QRectF> tourHoleAt(const std::optional<QRectF>& from, const std::optional<QRectF>& to, double t,
                                 const QSizeF& window);
// The card's top left: right of a narrow target near the window's left edge, else below it (above when it would
// reach the bottom), centred without a target or with a collapsed hole; kept 16 from the window's edges.
QPointF tourCardPosition(const QSizeF& window, const std::optional<QRectF>& target, double holeWidth);
// The hole's corner radius: half its smaller side, at most 14.
double spotlightRadius(const QRectF& hole);
double easeInOutCubic(double t);

// The process-wide registry of the controls the tour points at. Entries are made on first use and stay.
class TourTargets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TourTargets& instance();
    static TourTargets* create(QQmlEngine*, QJSEngine*);

    // `item` carries `key` from now on, beside the controls that carried it before: a view that goes away (the
    // set-up's own menu bar) leaves the key to the one still shown.
    Q_INVOKABLE void attach(const QString& key, QQuickItem* item);
    // The rectangle in window coordinates of the last attached control of `key` that is shown, laid out and in a
    // window; none when there is none.
    std::optional<QRectF> rectOf(const QString& key) const;

    using QObject::QObject;

private:
    static QHash<QString, QList<QPointer<QQuickItem>>>& items();
};

// One tour over the main window: the steps fixed at its start, the current one, and the previous and current
// targets that the hole moves between.
class GuidedTour : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // {key, icon, title, text, last, first} of the current step.
    Q_PROPERTY(QVariantMap step READ step NOTIFY changed)
public:
    using QObject::QObject;
    ~GuidedTour() override;

    bool running() const { return running_; }
    int index() const { return index_; }
    int count() const { return int(steps_.size()); }
    QVariantMap step() const;

    // Starts a tour with the steps whose control is on screen now; false (and nothing changes) while a tour of
    // this process runs.
    Q_INVOKABLE bool start();
    // Goes to step `i`: nothing below 0; past the last step, asks to close.
    Q_INVOKABLE void go(int i);
    // Ends the tour (after its fade-out): another one may start.
    Q_INVOKABLE void stop();
    // The hole at move progress `t` in a window of `width` x `height`; an empty rectangle when there is none.
    Q_INVOKABLE QRectF holeAt(double t, double width, double height) const;
    Q_INVOKABLE QPointF cardAt(double width, double height, double holeWidth) const;

Q_SIGNALS:
    void changed();
    // The step moved: the hole travels again from the previous target.
    void moved();
    void closeRequested();

private:
    QList<TourStep> steps_;
    int index_ = 0;
    bool running_ = false;
    std::optional<QRectF> previous_;
    std::optional<QRectF> target_;
};

// The whole window dimmed except the rounded hole, with a ring that spreads and fades with the pulse, a soft glow
// and an outline in the accent colour.
class SpotlightItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF hole READ hole WRITE setHole NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double pulse READ pulse WRITE setPulse NOTIFY changed)
public:
    explicit SpotlightItem(QQuickItem* parent = nullptr);
    QRectF hole() const { return hole_; }
    void setHole(const QRectF& hole);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double pulse() const { return pulse_; }
    void setPulse(double pulse);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QRectF hole_;
    QColor color_ = QColor(0xFF2F8F8A);
    double pulse_ = 0;
};

} // namespace sorel::ui
