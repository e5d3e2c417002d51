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

// A value handed to the screen already decoded, which nobody changes once made: an output window gives its screen
// the frame it decoded from its payload, and the settings and templates it keeps under its payload's serials, so
// the planner reads them where they lie and no JSON or script value is made of them at a slide change. Equal when
// the values are.
template <typename T>
struct SharedScreenValue {
    std::shared_ptr<const T> value;
    friend bool operator==(const SharedScreenValue& a, const SharedScreenValue& b)
    {
        return a.value == b.value || (a.value && b.value && *a.value == *b.value);
    }
};
using SharedScreenFrame = SharedScreenValue<ScreenFrame>;
using SharedScreenSettings = SharedScreenValue<ProjectionSettings>;
using SharedScreenTemplates = SharedScreenValue<std::map<ProjectionLayer, SlideTemplate>>;

// The decoded value a screen input holds, if it holds one of that type.
template <typename T>
const T* sharedScreenValue(const QVariant& input)
{
    if (input.metaType() != QMetaType::fromType<SharedScreenValue<T>>())
        return nullptr;
    return static_cast<const SharedScreenValue<T>*>(input.constData())->value.get();
}

} // namespace sorel::app

Q_DECLARE_METATYPE(sorel::app::SharedScreenFrame)
Q_DECLARE_METATYPE(sorel::app::SharedScreenSettings)
Q_DECLARE_METATYPE(sorel::app::SharedScreenTemplates)
