/*
 * Puts QML scenes on screen for tests, moves their animations by hand and reads items and pixels
 * back. A test usually builds a window with renderQml or AdoptedMainWindow, advances it with
 * ManualClock or by waiting for frames, then looks items up by objectName or measures a grabbed
 * picture. The waits run the event loop through processEventsUntil, so queued work of the program
 * goes on meanwhile. Several helpers report trouble through non-fatal gtest expectations and still
 * return, so callers must cope with a missing root item or file.
 */
#include "tests/support/quick_support.h"

#include "app/app/multi_window.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QQmlComponent>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace sorel::test {

ManualClock::ManualClock()
{
    keepRunning_.setStartValue(0.0);
    keepRunning_.setEndValue(1.0);
    keepRunning_.setDuration(1000);
    // A loop count of -1 repeats without end; a finite count would let the animation finish and
    // the driver stop with it.
    keepRunning_.setLoopCount(-1);
}

void ManualClock::install()
{
    // The driver goes in before the animation starts, so that the animation timer runs on this
    // clock from the first tick; uninstall() undoes the two in the opposite order.
    QAnimationDriver::install();
    keepRunning_.start();
}

void ManualClock::uninstall()
{
    keepRunning_.stop();
    QAnimationDriver::uninstall();
}

void ManualClock::step(int ms)
{
    // Lets changes already queued start their animations before time moves, so they get the whole
    // step.
    QCoreApplication::processEvents();
    for (int done = 0; done < ms; done += 10) {
        // The last slice is cut to what remains: step(25) advances by 10, 10 and 5, so now_ grows
        // by exactly 25. A step of 0 moves no time and only handles events.
        now_ += std::min(10, ms - done);
        advance();
        QCoreApplication::processEvents();
    }
    // processEvents does not by itself guarantee the delivery of deleteLater() requests, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

RenderedScene renderQml(const QByteArray& qml, QSize size, const QVariantMap& properties,
    const std::function<void(QQmlEngine&)>& prepare)
{
    // The graphics API has to be chosen before the first Qt Quick window sets up its scene graph.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    RenderedScene out;
    out.engine = std::make_unique<QQmlEngine>();
    out.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (prepare)
        prepare(*out.engine);
    // The view uses the engine, and RenderedScene declares the engine first so that the view is
    // destroyed before it.
    out.view = std::make_unique<QQuickView>(out.engine.get(), nullptr);
    out.view->setResizeMode(QQuickView::SizeRootObjectToView);
    out.view->setColor(Qt::black);
    QQmlComponent component(out.engine.get());
    component.setData(qml, QUrl(QStringLiteral("file:///inline.qml")));
    // A component with errors is not ready, and creating it then would crash rather than fail.
    auto* item = component.isReady() ? qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties))
                                     : nullptr;
    EXPECT_TRUE(item) << component.errorString().toStdString();
    if (item)
        out.view->setContent(QUrl(), &component, item);
    out.view->resize(size);
    out.view->show();
    EXPECT_TRUE(processEventsUntil([&] { return out.view->isExposed(); }));
    return out;
}

bool AdoptedMainWindow::open()
{
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData("import QtQuick\nWindow { width: 200; height: 100 }", QUrl());
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!window)
        return false;
    controller = app::MultiWindow::instance().adoptWindow(engine.get(), window.get());
    return controller != nullptr;
}

void AdoptedMainWindow::close()
{
    auto& layer = app::MultiWindow::instance();
    // The adopted window is recognised by its controller's id and left open. When open() failed
    // there is no controller, and every window in the list is closed.
    for (const app::WindowInfo& info : layer.windows())
        if (!controller || info.id != controller->id())
            layer.window(info.id)->close();
    processEventsUntil([&] { return layer.windows().size() <= 1; });
    // The window goes before the engine that created it. The controller is a plain pointer, not
    // owned here, and is cleared so that nothing uses it afterwards.
    window.reset();
    engine.reset();
    controller = nullptr;
}

namespace {

// Walks depth first and adds a parent before its children. `item` must not be null;
// visibleItemsNamed checks its root for that reason.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& match, QList<QQuickItem*>& out)
{
    if (match(item))
        out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, match, out);
}

} // namespace

QStringList qmlFilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Directory iteration promises no order; sorting makes the list the same from run to run.
    files.sort();
    return files;
}

QList<QmlSource> programQmlSources()
{
    QList<QmlSource> sources;
    for (const QString& path : qmlFilesUnder(QStringLiteral(":/qt/qml/LaSorel/views"))
                                   + qmlFilesUnder(QStringLiteral(":/qt/qml/LaSorel/Ui"))) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sources.append({path, QString::fromUtf8(file.readAll())});
    }
    EXPECT_GT(sources.size(), 100);
    return sources;
}

// Returns the first match in depth-first order, starting with the root itself, so with duplicate
// names the earlier branch wins. A null root gives null.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// Compares the point's position after successive frames and returns once two in a row agree:
// centres at x = 300, 220, 200, 200 end the loop on the fourth frame. `last` starts empty, so one
// frame is not enough unless the time limit has passed.
std::optional<QPoint> restingPoint(QQuickWindow* window, const std::function<QQuickItem*()>& find,
                                   std::optional<QPointF> local)
{
    std::optional<QPoint> last;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        EXPECT_TRUE(processEventsUntil([&] { return frames.count() > 0; }));
        // Looked up anew after each frame, since the scene may have replaced the item meanwhile.
        // If it is missing in any frame, the search ends at once without a point.
        QQuickItem* target = find();
        if (!target)
            return std::nullopt;
        // Rounding to whole pixels lets movement too small to change the rounded point count as
        // rest.
        const QPoint at = target->mapToScene(local.value_or(QPointF(target->width() / 2, target->height() / 2))).toPoint();
        if (at == last || waited.elapsed() > 3000)
            return at;
        last = at;
    }
}

std::optional<QPoint> restingCentre(QQuickWindow* window, const QString& name)
{
    return restingPoint(window, [&] { return findItem(window->contentItem(), name); });
}

QList<QQuickItem*> visibleItemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    if (root)
        collect(root, [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); }, out);
    return out;
}

QList<QQuickItem*> layerSwitchHolders(QQuickItem* layerSwitch)
{
    QList<QQuickItem*> out;
    // Looks at direct children only. A child without an isHolder property yields an invalid
    // variant, which reads as false.
    for (QQuickItem* child : layerSwitch->childItems())
        if (child->property("isHolder").toBool())
            out.append(child);
    return out;
}

bool waitForBrightPicture(QQuickWindow* window, double share)
{
    return processEventsUntil([&] {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        // The short limit keeps a frame that never comes from using up the outer wait; the picture
        // is grabbed and judged either way.
        processEventsUntil([&] { return frames.count() > 0; }, 1000);
        const QImage shown = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
        // Strictly more than `share`: at 0.001 a 640 by 360 picture has 230400 pixels and needs at
        // least 231 bright ones.
        return brightShare(shown, shown.rect()) > share;
    });
}

double brightShare(const QImage& image, const QRect& rect)
{
    const QRect r = rect.intersected(image.rect());
    // Also prevents a division by zero below. The share is taken of the clipped area: if 10 by 10
    // pixels remain and 25 are bright, the result is 0.25.
    if (r.isEmpty())
        return 0;
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += isBright(image.pixel(x, y));
    return double(count) / (r.width() * r.height());
}

QRgb commonestColour(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    return commonest;
}

bool sameColour(QRgb a, QRgb b, int tolerance)
{
    // Each channel is compared separately, limit included, and alpha is ignored: with a tolerance
    // of 3, red 100 matches 103 but not 104.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString makeClip(const QTemporaryDir& dir, const QString& name, const QString& source)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        ADD_FAILURE() << "ffmpeg is required to generate the test clips (scripts/install-deps.sh installs it)";
        return {};
    }
    const QString path = dir.filePath(name);
    QProcess process;
    // No length or frame rate is passed, so `source` must state both; an endless graph would run
    // into the time limit below. -y overwrites a clip of the same name.
    process.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           source, QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                           QStringLiteral("2"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitCode() == 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    // The path is returned even when the expectations above failed; only a missing ffmpeg gives an
    // empty string.
    return path;
}

RequestCounter::RequestCounter()
{
    // No port is given, so the system picks a free one, which url() reads back through
    // serverPort().
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray head = socket->readAll();
                // The path is the second word of the request line: "GET /a.png HTTP/1.1" records
                // "/a.png". Input without a space records an empty string.
                paths << QString::fromLatin1(head.split(' ').value(1));
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
}

QString RequestCounter::url(const char* path) const
{
    // Pass `path` without its leading slash, which is added here: url("a.png") is later recorded
    // as "/a.png".
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(QLatin1String(path));
}

} // namespace sorel::test
