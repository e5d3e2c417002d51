// What the motion preview dialog plays: a template as an output would, from the moment it opens, with the data
// it was given made live (clocks on the real time, videos and spectra moving) and the line under its stage.
#pragma once

#include "core/models/rendering/screen_plan.h"

#include <memory>

namespace sorel {

// The line under the preview: "{nom} — entrée {entree} s, sortie {sortie} s", both durations in seconds with one
// decimal (a half rounded up).
QString motionPreviewCaption(const SlideTemplate& slideTemplate);

// `scene` made to play: its data keeps its contents, message and countdown, turns animation and the sample flag
// on (every agenda kind filled, spectra moving without audio) and drops the fixed date-time and the audio clock,
// so clocks show the present.
std::shared_ptr<TemplateScene> motionPreviewScene(TemplateScene scene);

} // namespace sorel
