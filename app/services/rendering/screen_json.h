// Values that reached QML and come back: JSON numbers turned into reals on the way are made whole again, so that
// readers expecting integers (colours, counts) accept them.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/slide_template.h"

#include <QVariant>

#include <memory>

namespace sorel::app {

Json screenJson(const QVariant& value);
// The other way: JSON as the maps, lists and numbers views read.
QVariant jsonVariant(const Json& value);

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

// Settings and templates handed to the screen already decoded, as an output window keeps them under its payload's
// serials: the planner reads them where they lie, and no script value is made of them at a slide change. Equal
// when they are.
struct SharedScreenSettings {
    std::shared_ptr<const ProjectionSettings> settings;
    friend bool operator==(const SharedScreenSettings& a, const SharedScreenSettings& b)
    {
        return a.settings == b.settings || (a.settings && b.settings && *a.settings == *b.settings);
    }
};
struct SharedScreenTemplates {
    std::shared_ptr<const std::map<ProjectionLayer, SlideTemplate>> templates;
    friend bool operator==(const SharedScreenTemplates& a, const SharedScreenTemplates& b)
    {
        return a.templates == b.templates || (a.templates && b.templates && *a.templates == *b.templates);
    }
};

// The decoded settings or templates a screen input holds, if it holds them.
const ProjectionSettings* sharedScreenSettings(const QVariant& value);
const std::map<ProjectionLayer, SlideTemplate>* sharedScreenTemplates(const QVariant& value);

} // namespace sorel::app

Q_DECLARE_METATYPE(sorel::app::SharedScreenFrame)
Q_DECLARE_METATYPE(sorel::app::SharedScreenSettings)
Q_DECLARE_METATYPE(sorel::app::SharedScreenTemplates)
