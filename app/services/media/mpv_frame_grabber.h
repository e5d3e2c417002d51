// The media engine's frame grabber for video thumbnails: a player of its own per video, without sound, window or
// GL, whose frames are drawn by libmpv's software renderer into memory on a worker thread of its own. The player
// starts on a worker at the first opening and stops on one after the grabber is dropped. Its events are read on
// the user-interface thread; its waits end on the player's "playback restart" after an opening or an exact seek,
// or on the time limit.
#pragma once

#include "core/services/media/frame_grabber.h"

#include <QFuture>
#include <QImage>
#include <QPromise>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_render_context;

namespace sorel::app {

class MpvFrameGrabber : public QObject, public FrameGrabber {
public:
    // Throws FrameGrabError when the media engine is missing; `open` throws it when no player can be made.
    MpvFrameGrabber();
    ~MpvFrameGrabber() override;

    QCoro::Task<void> open(QString path, std::chrono::milliseconds limit) override;
    std::chrono::microseconds duration() const override;
    QCoro::Task<void> seek(std::chrono::microseconds position, std::chrono::milliseconds limit) override;
    QCoro::Task<QImage> grab() override;

private:
    // What the current wait expects of the player.
    enum class Awaiting { nothing, opening, seekStart, seekEnd };
    using Outcome = std::optional<QString>;

    QCoro::Task<void> start();
    QFuture<Outcome> startWaiting(Awaiting what, std::chrono::milliseconds limit);
    void settle(Outcome failure);
    QCoro::Task<void> wait(QFuture<Outcome> outcome);
    void drainEvents();
    void renderUpdate();
    static void wakeUp(void* self);
    static void onRenderUpdate(void* self);

    mpv_handle* handle_ = nullptr;
    mpv_render_context* context_ = nullptr;
    // One thread: the renderer is never entered twice at once. Shared with the worker that stops the player.
    std::shared_ptr<QThreadPool> renderer_;
    std::shared_ptr<std::atomic_bool> passQueued_ = std::make_shared<std::atomic_bool>(false);
    Awaiting awaiting_ = Awaiting::nothing;
    std::shared_ptr<QPromise<Outcome>> promise_;
    QTimer limit_;
};

// Installs the grabber above for every media library of the process.
void installMpvFrameGrabbers();

} // namespace sorel::app
