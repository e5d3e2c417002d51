// The multi-window facility: secondary top-level windows, each with an engine of its own.
//
// Every window created here gets a new QQmlEngine running the application module's entry point with the window's
// creation argument, starts hidden, and is reached by its id through a method channel: values are copied through
// the channel codec, so two windows never share an object, as if they ran in separate engines. Calling a window
// that no longer exists fails with `WindowStateError`; a failure on the channel is a `ChannelError` with a code.
#pragma once

#include "app/app/app_module.h"
#include "core/app/method_channel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <map>
#include <memory>

class QQmlEngine;

namespace sorel::app {

// The window asked for is closed or was never created.
class WindowStateError : public ErrorOf<WindowStateError> {
    using ErrorOf::ErrorOf;
};

struct WindowInfo {
    QString id;
    QString argument;
};

class MultiWindow;

// One window as the facility knows it: its id, creation argument, engine, and its end of its channel.
class WindowController : public QObject {
    Q_OBJECT
public:
    ~WindowController() override;

    QString id() const { return id_; }
    QString argument() const { return argument_; }
    QQmlEngine* engine() const { return engine_; }
    QQuickWindow* window() const { return window_; }

    // The handler of the calls other windows make on this one.
    void setMethodHandler(MethodHandler handler);
    // Calls `method` on another window and gives its answer.
    QCoro::Task<QVariant> invokeMethod(QString windowId, QString method, QVariant arguments = {});

    // The controller of the window whose engine is `engine` (null when the facility does not know it).
    static WindowController* of(QQmlEngine* engine);

    // Destroys the window and, when the facility created it, its engine; later calls get WindowStateError.
    void close();

private:
    friend class MultiWindow;
    WindowController(QString id, QString argument, QQmlEngine* engine, bool ownsEngine);

    QString id_;
    QString argument_;
    QQmlEngine* engine_;
    std::unique_ptr<QQmlEngine> ownedEngine_;
    QPointer<QQuickWindow> window_;
    std::shared_ptr<MethodChannelEnd> inbox_;
    std::shared_ptr<MethodChannelEnd> outer_;
};

class MultiWindow : public QObject {
    Q_OBJECT
public:
    using EntryPoint = std::function<QQuickWindow*(const EngineHost&)>;

    // The facility of this process.
    static MultiWindow& instance();

    // What a new window's engine runs: the application module's entry point unless replaced.
    void setEntryPoint(EntryPoint entryPoint);
    // What the runner adds to each engine it hosts before the entry point runs (its channels).
    using EngineSetup = std::function<void(EngineHost&)>;
    void setEngineSetup(EngineSetup setup) { engineSetup_ = std::move(setup); }
    const EngineSetup& engineSetup() const { return engineSetup_; }

    // Makes a window whose engine someone else owns (the runner's main window) known to the facility.
    WindowController* adoptWindow(QQmlEngine* engine, QQuickWindow* window, QString argument = {});
    // Creates a top-level window, hidden, whose engine runs the entry point with `argument`.
    // Throws WindowStateError when the entry point builds no window.
    WindowController* createWindow(const QString& argument);

    WindowController* window(const QString& id) const;
    // Every open window with its id and argument, oldest first.
    QList<WindowInfo> windows() const;

    // Calls `method` on the window `windowId`: its answer, WindowStateError or ChannelError.
    QCoro::Task<QVariant> invokeMethod(QString windowId, QString method, QVariant arguments = {});

private:
    friend class WindowController;
    MultiWindow() = default;
    WindowController* add(QQmlEngine* engine, std::unique_ptr<QQmlEngine> owned, QQuickWindow* window,
                          QString argument);
    void forget(const QString& id);

    EntryPoint entryPoint_;
    EngineSetup engineSetup_;
    std::map<qint64, WindowController*> windows_;
    qint64 nextId_ = 0;
};

} // namespace sorel::app
