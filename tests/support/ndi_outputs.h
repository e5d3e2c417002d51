// What the NDI tests project and look for: an NDI output added to the set-up, a verse shown live on it, and that
// verse found in a picture its source received.
#pragma once

#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "tests/support/projected_verse.h"
#include "tests/support/quick_support.h"

#include <QImage>
#include <QString>

namespace sorel::test {

// An audience output of kind NDI publishing `name` at `width` × `height`, turned on.
inline OutputScreen addNdiOutput(ScreensController& screens, const QString& name, int width, int height)
{
    OutputScreen output = screens.addScreen(ScreenRole::audience);
    output.kind = OutputKind::ndi;
    output.ndiName = name;
    output.width = width;
    output.height = height;
    screens.updateScreen(output);
    screens.setScreenOn(output.id, true);
    return output;
}

// The verse live at once (no animation) over `background`.
inline void projectVerse(ProjectionController& projection, QRgb background)
{
    projection.updateSettings([background](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.animation = ProjectionAnimation::none;
        next.bgColor = background;
        return next;
    });
    projection.show(verse());
    projection.start();
}

// The verse's bright text over `background` (its top left corner is background).
inline bool showsVerse(const QImage& picture, QRgb background)
{
    return !picture.isNull() && sameColour(picture.pixel(4, 4), background, 4)
        && brightShare(picture, picture.rect()) > 0.005;
}

} // namespace sorel::test
