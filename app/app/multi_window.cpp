#include "app/app/multi_window.h"

#include <QQmlEngine>

namespace sorel::app {

namespace {
const char* const controllerProperty = "_sorelWindowController";
}

WindowController::WindowController(QString id, QString argument, QQmlEngine* engine, bool ownsEngine)
    : id_(std::move(id))
    , argument_(std::move(argument))
    , engine_(engine)
{
    if (ownsEngine)
        ownedEngine_.reset(engine);
    auto pair = makeMethodChannel(QStringLiteral("sorel/window/") + id_);
    outer_ = std::move(pair.first);
    inbox_ = std::move(pair.second);
    engine_->setProperty(controllerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

WindowController::~WindowController()
{
    MultiWindow::instance().forget(id_);
    if (ownedEngine_) {
        // The window's objects belong to its engine: both go together, the window first.
        delete window_.data();
        ownedEngine_.reset();
    } else if (engine_) {
        engine_->setProperty(controllerProperty, QVariant());
    }
}

void WindowController::setMethodHandler(MethodHandler handler)
{
    inbox_->setHandler(std::move(handler));
}

QCoro::Task<QVariant> WindowController::invokeMethod(QString windowId, QString method, QVariant arguments)
{
    return MultiWindow::instance().invokeMethod(std::move(windowId), std::move(method), std::move(arguments));
}

WindowController* WindowController::of(QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    return qobject_cast<WindowController*>(engine->property(controllerProperty).value<QObject*>());
}

void WindowController::close()
{
    MultiWindow::instance().forget(id_);
    inbox_->clearHandler();
    if (window_)
        window_->hide();
    deleteLater();
}

MultiWindow& MultiWindow::instance()
{
    static MultiWindow facility;
    return facility;
}

void MultiWindow::setEntryPoint(EntryPoint entryPoint)
{
    entryPoint_ = std::move(entryPoint);
}

WindowController* MultiWindow::add(QQmlEngine* engine, std::unique_ptr<QQmlEngine> owned, QQuickWindow* window,
                                   QString argument)
{
    const qint64 number = nextId_++;
    auto* controller = new WindowController(QString::number(number), std::move(argument), engine, owned != nullptr);
    owned.release();
    controller->window_ = window;
    windows_[number] = controller;
    return controller;
}

WindowController* MultiWindow::adoptWindow(QQmlEngine* engine, QQuickWindow* window, QString argument)
{
    WindowController* controller = add(engine, nullptr, window, std::move(argument));
    // The adopted window's controller ends with its engine.
    QObject::connect(engine, &QObject::destroyed, controller, [controller] { delete controller; });
    return controller;
}

WindowController* MultiWindow::createWindow(const QString& argument)
{
    auto engine = std::make_unique<QQmlEngine>();
    QQmlEngine* raw = engine.get();
    WindowController* controller = add(raw, std::move(engine), nullptr, argument);
    EngineHost host;
    host.engine = raw;
    host.arguments = QStringList{argument};
    host.windowController = controller;
    if (engineSetup_)
        engineSetup_(host);
    QQuickWindow* window = entryPoint_ ? entryPoint_(host) : runEntryPoint(host);
    if (!window) {
        delete controller;
        throw WindowStateError(QStringLiteral("La fenêtre n'a pas pu démarrer"));
    }
    window->setVisible(false);
    controller->window_ = window;
    // A window destroyed from elsewhere (its engine torn down) leaves the facility too.
    QObject::connect(window, &QObject::destroyed, controller, [controller] { controller->close(); });
    return controller;
}

WindowController* MultiWindow::window(const QString& id) const
{
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    const auto found = ok ? windows_.find(number) : windows_.end();
    return found == windows_.end() ? nullptr : found->second;
}

QList<WindowInfo> MultiWindow::windows() const
{
    QList<WindowInfo> list;
    for (const auto& [number, controller] : windows_)
        list.append(WindowInfo{controller->id(), controller->argument()});
    return list;
}

void MultiWindow::forget(const QString& id)
{
    windows_.erase(id.toLongLong());
}

QCoro::Task<QVariant> MultiWindow::invokeMethod(QString windowId, QString method, QVariant arguments)
{
    WindowController* target = window(windowId);
    if (!target)
        throw WindowStateError(QStringLiteral("La fenêtre %1 n'existe plus").arg(windowId));
    // Holding the end keeps the call valid if the window closes while it answers ("missing-handler" then).
    std::shared_ptr<MethodChannelEnd> end = target->outer_;
    auto awaited = co_await end->invoke(std::move(method), std::move(arguments));
    co_return awaited;
}

} // namespace sorel::app

#include "moc_multi_window.cpp"
