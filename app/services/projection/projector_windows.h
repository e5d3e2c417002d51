// The main window's side of the output windows: creates projection, NDI and identification windows through
// the multi-window facility, waits until each answers "ping", keeps them by output, sends them the protocol's
// methods, recreates a window that disappeared and stops NDI windows that nobody knows any more.
//
// Windows outlive this object: a profile switch builds a new one while the windows of the former one stay in
// the facility. The new object hides what they still show and takes them up again instead of starting new
// engines; windows are never destroyed here.
#pragma once

#include "core/services/projection/output_windows.h"

#include <QPointer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace sorel::app {

class WindowController;

class ProjectorWindows : public OutputWindows {
public:
    struct Timing {
        int pingTries = 600;
        std::chrono::milliseconds pingPause{30};
        std::chrono::milliseconds orphanWait{2000};
    };

    // `main` is the main window in the facility; without it the windows report to no one.
    explicit ProjectorWindows(WindowController* main, Timing timing);
    explicit ProjectorWindows(WindowController* main);
    ~ProjectorWindows() override;

    QCoro::Task<Json> show(QString outputId, Json arguments) override;
    QCoro::Task<Json> startNdi(QString outputId, Json ndi, Json payload) override;
    QCoro::Task<Json> send(OutputWindowType type, QString outputId, QString method, Json arguments) override;
    QCoro::Task<Json> sendShared(OutputWindowType type, QString outputId, QString method,
                                 std::shared_ptr<const Json> arguments) override;
    QCoro::Task<void> prepare(QString outputId) override;
    QCoro::Task<void> prepareNdi(QString outputId) override;
    QCoro::Task<void> hideAll() override;
    // As hideAll, but done after `limit` at the latest (a window that hangs does not hold the shutdown).
    QCoro::Task<void> hideAll(std::chrono::milliseconds limit);
    void identify(std::vector<OutputDisplay> displays) override;
    void setOnClosed(std::function<void(const QString& outputId)> onClosed) override;

    // Stops the NDI windows of the facility that this object does not hold.
    QCoro::Task<void> releaseOrphanNdi();
    // The facility id of the output's window once it answered; none while it is being created or absent.
    std::optional<QString> windowOf(OutputWindowType type, const QString& outputId) const;

    // Whether a creation argument names an NDI window.
    static bool isNdiWindow(const QString& argument);
    // Whether a failure means the window is gone: the facility's state error, or a channel error of a
    // channel whose other end has no handler any more.
    static bool isGone(const std::exception_ptr& failure);

    struct Shared;

private:
    std::shared_ptr<Shared> d_;
};

} // namespace sorel::app
