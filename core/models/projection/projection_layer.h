// The eight layers of a projection, in stack order on an output (bottom first); stored and sent by name.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace sorel {

enum class ProjectionLayer { fond, audio, web, agenda, cantiques, bible, citations, annonces };

constexpr std::array<std::pair<ProjectionLayer, std::string_view>, 8> enumNames(ProjectionLayer)
{
    return {{{ProjectionLayer::fond, "fond"},
             {ProjectionLayer::audio, "audio"},
             {ProjectionLayer::web, "web"},
             {ProjectionLayer::agenda, "agenda"},
             {ProjectionLayer::cantiques, "cantiques"},
             {ProjectionLayer::bible, "bible"},
             {ProjectionLayer::citations, "citations"},
             {ProjectionLayer::annonces, "annonces"}}};
}

// Every layer, bottom to top.
constexpr std::array<ProjectionLayer, 8> allProjectionLayers{
    ProjectionLayer::fond,      ProjectionLayer::audio, ProjectionLayer::web,       ProjectionLayer::agenda,
    ProjectionLayer::cantiques, ProjectionLayer::bible, ProjectionLayer::citations, ProjectionLayer::annonces};

// The four layers whose content is a text (a song slide, a verse, a quotation, an agenda item).
constexpr bool isTextLayer(ProjectionLayer layer)
{
    return layer == ProjectionLayer::agenda || layer == ProjectionLayer::cantiques || layer == ProjectionLayer::bible
        || layer == ProjectionLayer::citations;
}

// The layer of that name; none for an absent text or one no layer has (callers choose their fallback).
std::optional<ProjectionLayer> projectionLayerFromName(const std::optional<QString>& name);
QString projectionLayerName(ProjectionLayer layer);
// The French display name ("Fond (image, vidéo)").
QString projectionLayerLabel(ProjectionLayer layer);
// The label up to its first " (" ("Fond"), as the remote control names layers.
QString projectionLayerShortLabel(ProjectionLayer layer);

} // namespace sorel
