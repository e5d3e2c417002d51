// The runner's main window: one engine running the application module, the runner's end of the open-file
// channel, and the exit watchdog that ends the process shortly after the window is gone.
#pragma once

#include "core/app/method_channel.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QQuickWindow>
#include <QStringList>

#include <memory>

class QQmlEngine;

namespace sorel::runner {

// Ends the process with `exitCode` at the deadline it is armed with, whatever else still runs or blocks, once the
// queued file writes are on disk (waited for one second at most). It runs on a thread of its own, so a
// user-interface thread that no longer answers cannot hold it. An earlier deadline armed before stays.
class ExitWatchdog {
public:
    static constexpr int graceMs = 1000;
    static constexpr int fileWritesMs = 1000;
    static void arm(int afterMs = graceMs, int exitCode = 0);
};

// Where the main window starts: centred on the primary display's work area, never left of or above it.
// Qt gives the work area in logical pixels already.
QPoint startOrigin(const QRect& workArea, const QSize& windowSize);

class EngineWindow : public QObject {
    Q_OBJECT
public:
    explicit EngineWindow(QStringList arguments, QObject* parent = nullptr);
    ~EngineWindow() override;

    // Starts the engine and the application module; false when the module built no window.
    bool create();
    QQuickWindow* window() const { return window_; }

    // The arguments of a later start: the window comes to the front and the application receives them.
    void deliverOpenedFiles(const QStringList& paths);
    // Ends the program (a termination signal): through the application's quit sequence when one is mounted, else
    // by closing the window; the event loop ends after either.
    void requestClose();

private:
    QStringList arguments_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> window_;
    std::shared_ptr<MethodChannelEnd> runnerEnd_;
    std::shared_ptr<MethodChannelEnd> applicationEnd_;
    QStringList pendingPaths_;
    bool ready_ = false;
};

} // namespace sorel::runner
