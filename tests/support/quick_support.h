// Helpers shared by the tests that render Qt Quick scenes: a clock that moves animations only when told, finding
// items in a scene, and reading a grabbed picture.
#pragma once

#include <QAnimationDriver>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTcpServer>
#include <QString>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace sorel::app {
class WindowController;
}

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

// A QML scene shown in a window of its own engine with OpenGL, black behind the root item.
struct RenderedScene {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickView> view;
    QQuickItem* root() const { return view->rootObject(); }
    QImage grab() const { return view->grabWindow().convertToFormat(QImage::Format_ARGB32); }
    template <typename T>
    T* find(const char* name) const { return root()->findChild<T*>(QLatin1String(name)); }
};
// Shows `qml` (with initial root properties) at `size` and waits until the window is exposed. `prepare` gets the
// engine before anything is created in it.
RenderedScene renderQml(const QByteArray& qml, QSize size, const QVariantMap& properties = {},
    const std::function<void(QQmlEngine&)>& prepare = {});

// A main window adopted by the multi-window layer, as the runner adopts the program's own; output windows are
// created from it.
struct AdoptedMainWindow {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    app::WindowController* controller = nullptr;

    // Creates and adopts the window; false when it could not be made.
    bool open();
    // Closes every other window of the layer, waits until they are gone, then drops this one.
    void close();
};

// The program's QML files below a resource folder (":/qt/qml/LaSorel/views"), sorted.
QStringList qmlFilesUnder(const QString& folder);
// Every QML file of the program, the views' and the shared controls', each with its text: for checks that read
// every view. Fails the test when the resources hold too few files to test anything.
struct QmlSource {
    QString path;
    QString text;
};
QList<QmlSource> programQmlSources();

// Repeater and Loader items are visual children only, so QObject::findChild misses them.
QQuickItem* findItem(QQuickItem* root, const QString& name);
QList<QQuickItem*> visibleItemsNamed(QQuickItem* root, const QString& name);
// The template holders of a layer switch: entering, present and leaving.
QList<QQuickItem*> layerSwitchHolders(QQuickItem* layerSwitch);
// The middle of the item named `name` in `window`, in scene coordinates, once a frame has laid out what changed
// and the item rests there: a page still sliding in moves it from one frame to the next. An item that keeps
// moving for a few seconds is taken where it is then. Nothing when the item is not there.
std::optional<QPoint> restingCentre(QQuickWindow* window, const QString& name);
// The same for a point of the item `find` gives each frame (its centre unless `local` is given).
std::optional<QPoint> restingPoint(QQuickWindow* window, const std::function<QQuickItem*()>& find,
                                   std::optional<QPointF> local = std::nullopt);

// Text drawn in white over a dark background.
inline bool isBright(QRgb pixel) { return qGray(pixel) > 160; }
// The share of the pixels of `rect` (clipped to the picture) that are bright.
double brightShare(const QImage& image, const QRect& rect);
// Waits until more than `share` of `window`'s picture is bright. The window draws a frame of its own before each
// look: a grab alone never moves its animations (a slide's entrance) on.
bool waitForBrightPicture(QQuickWindow* window, double share = 0.001);
bool sameColour(QRgb a, QRgb b, int tolerance = 3);
// The commonest colour of `rect` (clipped to the picture), opaque: the ground under text. 0 when nothing is left.
QRgb commonestColour(const QImage& image, const QRect& rect);

// A two-second 25 frames/s clip `name` in `dir` from ffmpeg's lavfi `source` graph; fails the test when ffmpeg is
// missing.
QString makeClip(const QTemporaryDir& dir, const QString& name, const QString& source);

// Counts the requests that reach it on the loopback, with the path of each; answers each with a 404. A view
// that draws a name holding `<img src=...>` as markup shows up here.
class RequestCounter : public QTcpServer {
public:
    RequestCounter();
    QString url(const char* path) const;
    QStringList paths;
};

} // namespace sorel::test
