// The text style of the announcements layer's own texts (the countdown and the ticker): the projection's font,
// its text colour unless told another, a heavy weight and, with the settings' shadow, one soft black shadow.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/projection/projection_settings.h"

#include <QStringList>

namespace sorel {

struct ScreenTextStyle {
    // The settings' font, then "Georgia", then "serif".
    QStringList families;
    int weight = 600;
    json::Argb color = 0xFFFFFFFF;
    // With it: black at alpha 0.85, offset (0, 2) and blur radius 8, in design units.
    bool shadow = false;
    static constexpr double shadowAlpha = 0.85;
    static constexpr double shadowDy = 2;
    static constexpr double shadowBlur = 8;
};

// In the settings' text colour (their colour darkened by textDimPct), or in `color`.
ScreenTextStyle screenTextStyle(const ProjectionSettings& settings);
ScreenTextStyle screenTextStyle(const ProjectionSettings& settings, json::Argb color);

// Where a line of the announcements layer sits across its box: -1 start, 0 centre, 1 end.
int screenTextSide(TextAlign align);

} // namespace sorel
