// What an output view draws from an output's payload: "main" (what fills the output), "projection" (the layer
// stack's inputs), "stage" (the stage view's texts, only when the stage view fills the output), "screen" (JSON),
// "formatLabel", "test", "remote", "identify" and "sound". Shared by the output windows and the screens dialog's preview, so both draw one picture.
#pragma once

#include "core/models/projection/output_payload.h"

#include <QVariantMap>

#include <map>
#include <optional>
#include <set>

namespace sorel::app {

QVariantMap outputViewMap(const OutputPayload& payload);

// The inputs of one projection screen (settings, frame, layers, templates, replay, and the projected score with its
// document) as its planner and its score view read them;
// without `layers` every layer is drawn. The main window's previews draw through it.
QVariantMap projectionScreenInputs(const ProjectionSettings& settings, const ScreenFrame& frame,
    const std::optional<std::set<ProjectionLayer>>& layers, const std::map<ProjectionLayer, SlideTemplate>& templates);

} // namespace sorel::app
