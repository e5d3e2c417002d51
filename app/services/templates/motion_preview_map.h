// The motion preview dialog's inputs as its view reads them, the same for the template list and the
// announcements page.
#pragma once

#include "core/models/rendering/screen_plan.h"

#include <QVariantMap>

#include <memory>

namespace sorel::app {

// "caption" (the line under the stage), "background" (the template's flag), "scene" (a TemplateSceneHandle of
// `scene` made to play, see motionPreviewScene) and "screen" (the projection screen's inputs that draw the
// background of the scene's settings alone; its "settings" are the glass backdrop's).
QVariantMap motionPreviewMap(TemplateScene scene);

} // namespace sorel::app
