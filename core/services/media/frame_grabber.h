// Still pictures taken from a video by a silent player of the media engine, for the library's thumbnails.
//
// The core only asks; the application installs the engine's grabber once at start (installFrameGrabbers). A
// process without one (tests of the core, a program without the media engine) makes no video thumbnail.
#pragma once

#include "core/error.h"

#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace sorel {

// A video could not be opened or pictured; the message is French.
class FrameGrabError : public ErrorOf<FrameGrabError> {
    using ErrorOf::ErrorOf;
};

// One player for one video, used by one thumbnail job and then dropped. Every wait on the player is bounded by
// `limit` and fails with FrameGrabError when it runs out.
class FrameGrabber {
public:
    virtual ~FrameGrabber() = default;
    // Opens the video paused and without sound; completes once its first frame is decoded.
    virtual QCoro::Task<void> open(QString path, std::chrono::milliseconds limit) = 0;
    // The open video's length; zero when the player does not know it.
    virtual std::chrono::microseconds duration() const = 0;
    // Moves exactly to `position`; completes once the frame there is decoded.
    virtual QCoro::Task<void> seek(std::chrono::microseconds position, std::chrono::milliseconds limit) = 0;
    // The current frame at the video's own display size; a null image when there is no picture. Drawing it
    // waits for nothing but the drawing itself.
    virtual QCoro::Task<QImage> grab() = 0;
};

using MakeFrameGrabber = std::function<std::unique_ptr<FrameGrabber>()>;

// Installed once by the application before a profile opens.
void installFrameGrabbers(MakeFrameGrabber make);
// What was installed; an empty function when nothing was.
MakeFrameGrabber installedFrameGrabbers();

} // namespace sorel
