// Helpers shared by the tests that render Qt Quick scenes: a clock that moves animations only when told, finding
// items in a scene, and reading a grabbed picture.
#pragma once

#include <QAnimationDriver>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QRect>
#include <QString>
#include <QVariantAnimation>

namespace sorel::test {

// Animations advance only when the test says so. The animation timer stops its driver whenever no animation runs
// and lets wall time pass until it starts it again, so an endless animation keeps it running from install to
// uninstall. It drives animations only in the GUI thread's render loop: set QSG_RENDER_LOOP=basic before the
// first window renders.
class ManualClock : public QAnimationDriver {
public:
    ManualClock();
    void install();
    void uninstall();
    qint64 elapsed() const override { return now_; }
    // Runs the event loop between 10 ms steps; items dropped when a transition ends are deleted before it returns.
    void step(int ms);

private:
    qint64 now_ = 0;
    QVariantAnimation keepRunning_;
};

// Repeater and Loader items are visual children only, so QObject::findChild misses them.
QQuickItem* findItem(QQuickItem* root, const QString& name);
QList<QQuickItem*> visibleItemsNamed(QQuickItem* root, const QString& name);
// The template holders of a layer switch: entering, present and leaving.
QList<QQuickItem*> layerSwitchHolders(QQuickItem* layerSwitch);

// Text drawn in white over a dark background.
inline bool isBright(QRgb pixel) { return qGray(pixel) > 160; }
// The share of the pixels of `rect` (clipped to the picture) that are bright.
double brightShare(const QImage& image, const QRect& rect);
bool sameColour(QRgb a, QRgb b, int tolerance = 3);

} // namespace sorel::test
