// What an output view draws from an output's payload: "main" (what fills the output), "projection" (the layer
// stack's inputs), "stage" (the stage view's texts, only when the stage view fills the output), "screen" (JSON),
// "formatLabel", "test", "remote", "identify" and "sound". Shared by the output windows and the screens dialog's preview, so both draw one picture.
#pragma once

#include "core/models/projection/output_payload.h"

#include <QVariantMap>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace sorel::app {

QVariantMap outputViewMap(const OutputPayload& payload);

// The inputs of one projection screen (settings, frame, layers, templates, replay, and the projected score with its
// document) as its planner and its score view read them;
// without `layers` every layer is drawn. The main window's previews draw through it.
QVariantMap projectionScreenInputs(const ProjectionSettings& settings, const ScreenFrame& frame,
    const std::optional<std::set<ProjectionLayer>>& layers, const std::map<ProjectionLayer, SlideTemplate>& templates);

// The same inputs for a screen that follows the projection as it goes: the settings and the templates keep their
// shared decoded form and their serial while their value stays, and the frame goes decoded, so that a slide change converts
// nothing but the frame and the screen's planner reads nothing else again.
class FollowedScreenInputs {
public:
    QVariantMap make(const ProjectionSettings& settings, const ScreenFrame& frame,
        const std::optional<std::set<ProjectionLayer>>& layers,
        const std::map<ProjectionLayer, SlideTemplate>& templates);

private:
    template <typename T>
    struct Formed {
        std::shared_ptr<const T> value;
        std::uint64_t serial = 0;
    };
    std::optional<Formed<ProjectionSettings>> settings_;
    std::optional<Formed<std::map<ProjectionLayer, SlideTemplate>>> templates_;
};

} // namespace sorel::app
