// Values that reached QML and come back: JSON numbers turned into reals on the way are made whole again, so that
// readers expecting integers (colours, counts) accept them.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/projection/projected_content.h"

#include <QVariant>

#include <memory>

namespace sorel::app {

Json screenJson(const QVariant& value);

// A frame handed to the screen already decoded, which nobody changes once made: an output window gives its
// screen the frame it decoded from its payload, with no JSON on the way. Equal when the frames are.
struct SharedScreenFrame {
    std::shared_ptr<const ScreenFrame> frame;
    friend bool operator==(const SharedScreenFrame& a, const SharedScreenFrame& b)
    {
        return a.frame == b.frame || (a.frame && b.frame && *a.frame == *b.frame);
    }
};

// The decoded frame a screen input holds, if it holds one.
const ScreenFrame* sharedScreenFrame(const QVariant& value);

} // namespace sorel::app

Q_DECLARE_METATYPE(sorel::app::SharedScreenFrame)
