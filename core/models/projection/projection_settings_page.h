// What the projection page of the settings shows and does, apart from drawing: the explanations of its rows, the
// reset that keeps the language slots and the display, the transition editor (which transition it edits, how a
// change is written back, the duration slider's position and text) and the sample frames of its two previews.
#pragma once

#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/projection/screen_setup.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace sorel {

// "Écran 1, Scène 1 · look « Standard »" for the active outputs, or "Aucun écran actif"; translated.
QString activeOutputsText(const ScreenSetup& setup);

// "Couleur unie", "Transparent", "Modèle « Ciel »", "Dégradé du Catalogue", "Image importée" or "Vidéo"; translated.
QString backgroundText(const ProjectionSettings& settings);

// The default settings with the current language slots and display choice.
ProjectionSettings resetProjectionSettings(const ProjectionSettings& current);

// The transition editor edits the default transition (no layer) or the own transition of one of these layers.
bool isTransitionTarget(ProjectionLayer layer);

// The transition the editor shows: the default one, or the layer's (its own, else the default).
ProjectionTransition editedTransition(const ProjectionSettings& settings, std::optional<ProjectionLayer> target);
// Whether the layer has a transition of its own.
bool hasOwnTransition(const ProjectionSettings& settings, ProjectionLayer layer);
// The edited transition written back: as the default, or as the layer's own.
ProjectionSettings withEditedTransition(const ProjectionSettings& settings, std::optional<ProjectionLayer> target,
    const ProjectionTransition& transition);
// Switched on, the layer gets a copy of the default transition; switched off, it follows the default again.
ProjectionSettings withOwnTransition(const ProjectionSettings& settings, ProjectionLayer layer, bool own);

inline constexpr std::int64_t transitionSliderMinMs = 100;
inline constexpr std::int64_t transitionSliderMaxMs = 3000;
inline constexpr std::int64_t transitionSliderStepMs = 50;
// The slider stands at the nearest end for a stored duration outside its range.
std::int64_t transitionSliderMs(std::int64_t durationMs);
// "0,50 s": seconds with two decimals and a decimal comma.
QString transitionSecondsText(std::int64_t durationMs);

// The layer the transition preview plays on: the edited layer, or "citations" for the default transition.
ProjectionLayer transitionPreviewLayer(std::optional<ProjectionLayer> target);
// The settings the transition preview draws with: the edited transition as the preview layer's own.
ProjectionSettings transitionPreviewSettings(const ProjectionSettings& settings, std::optional<ProjectionLayer> target,
    const ProjectionTransition& transition);
// One sample verse on the preview layer; the flip flag alternates between two verses of different keys, so that
// the renderer passes from one to the other with the layer's transition.
ScreenFrame transitionPreviewFrame(ProjectionLayer layer, bool flip);

// The main output's preview while the frame has no layer content: "Genèse 1:1" on "citations".
ScreenFrame mainPreviewSampleFrame(const ScreenFrame& background);

} // namespace sorel
