/*
 * Keeps the process's one grabber factory in a function-local static; a later installation
 * replaces the earlier one.
 */
#include "core/services/media/frame_grabber.h"

namespace sorel {

namespace {
MakeFrameGrabber& installed()
{
    static MakeFrameGrabber make;
    return make;
}
} // namespace

void installFrameGrabbers(MakeFrameGrabber make)
{
    installed() = std::move(make);
}

MakeFrameGrabber installedFrameGrabbers()
{
    return installed();
}

} // namespace sorel
