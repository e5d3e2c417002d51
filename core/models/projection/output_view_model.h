// The choices an output view makes from its payload, kept apart from drawing: what fills the output, which layers
// the audience stack draws, and the frame with song slides switched to the look's fixed or free lines.
#pragma once

#include "core/models/projection/projected_content.h"
#include "core/models/projection/screen_setup.h"

#include <QVector>

namespace sorel {

enum class OutputMainContent { remoteFeed, testPattern, score, audienceLayers, stageView };

// The first that applies: the received NDI feed, the test pattern, the score (stage output, score projected,
// frame not black), the audience layer stack, else the stage view.
OutputMainContent outputMainContent(const OutputScreen& screen, const ScreenFrame& frame, bool remote, bool test);

// Whether the background layer may be drawn under the screen's backdrop.
bool backdropShowsBackground(const OutputScreen& screen);

// The layers the look switches on, in stack order, without "fond" when the backdrop hides it.
QVector<ProjectionLayer> shownLayers(const LookScreen& look, const OutputScreen& screen);

// What a masked output draws: the frame's background and black flags only.
ScreenFrame maskedFrame(const ScreenFrame& frame);

// The frame with its song contents switched to the look's fixed-lines choice of "cantiques"; unchanged without one.
ScreenFrame withFixedLines(const ScreenFrame& frame, const LookScreen& look);

} // namespace sorel
