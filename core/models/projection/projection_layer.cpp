/*
 * Converts a projection layer to and from its stored name, and gives its French label in a long
 * and a short form, the short one being cut from the long.
 */
#include "core/models/projection/projection_layer.h"

#include "core/json/json.h"

namespace sorel {

std::optional<ProjectionLayer> projectionLayerFromName(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    return json::enumFromName<ProjectionLayer>(name->toStdString());
}

QString projectionLayerName(ProjectionLayer layer)
{
    // The length is passed because a string view need not end with a null character.
    return QString::fromUtf8(json::nameOf(layer).data(), qsizetype(json::nameOf(layer).size()));
}

QString projectionLayerLabel(ProjectionLayer layer)
{
    switch (layer) {
    case ProjectionLayer::fond: return QStringLiteral("Fond (image, vidéo)");
    case ProjectionLayer::audio: return QStringLiteral("Audio (spectre)");
    case ProjectionLayer::web: return QStringLiteral("Navigateur (page web)");
    case ProjectionLayer::agenda: return QStringLiteral("Agenda");
    case ProjectionLayer::cantiques: return QStringLiteral("Cantiques");
    case ProjectionLayer::bible: return QStringLiteral("Bible");
    case ProjectionLayer::citations: return QStringLiteral("Citations (sermons)");
    case ProjectionLayer::annonces: return QStringLiteral("Annonces (message, compte à rebours)");
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new layer has no label.
    return {};
}

QString projectionLayerShortLabel(ProjectionLayer layer)
{
    const QString label = projectionLayerLabel(layer);
    const auto cut = label.indexOf(QStringLiteral(" ("));
    // "Citations (sermons)" is cut at index 9 and gives "Citations"; "Agenda" has no parenthesis
    // and stays whole.
    return cut < 0 ? label : label.left(cut);
}

} // namespace sorel
