/*
 * Builds the buttons of the layer bar from a bit mask of the active layers, and lists what the
 * clear-all button clears. textLayerHoldings prepares the titles that layerBarButtons puts in the
 * tooltips, and backgroundFileLabel shortens the background's path for its button. Nothing is kept
 * between calls, so the bar has to be built again when the mask, the background or a title
 * changes.
 */
#include "core/models/projection/layer_bar.h"

#include "core/app/translations.h"

#include <QRegularExpression>

#include <algorithm>

namespace sorel {

namespace {

bool isActive(std::uint32_t mask, ProjectionLayer layer)
{
    // The layer's enum value is its bit number: the mask 5 (binary 101) has the layers 0 and 2
    // active.
    return (mask >> int(layer)) & 1u;
}

} // namespace

QString backgroundFileLabel(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Splitting a text without a separator would return it whole, so this case is settled first.
    if (!path.contains(separators))
        return {};
    const QString file = path.split(separators).last();
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot > 0 ? file.left(dot) : file;
}

LayerHoldings textLayerHoldings(const std::vector<std::pair<ProjectionLayer, ProjectedContent>>& contents)
{
    LayerHoldings held;
    for (const auto& [layer, content] : contents)
        if (isTextLayer(layer) && !content.title.trimmed().isEmpty())
            held[layer] = content.title.trimmed();
    return held;
}

std::vector<LayerBarButton> layerBarButtons(std::uint32_t activeLayers, ProjectionBackground background,
    const QString& backgroundPath, const LayerHoldings& held)
{
    std::vector<LayerBarButton> buttons;
    // Walked backwards, because the array runs from the bottom of the stack to the top and the bar
    // starts at the top.
    for (auto layer = allProjectionLayers.rbegin(); layer != allProjectionLayers.rend(); ++layer) {
        if (!isActive(activeLayers, *layer))
            continue;
        LayerBarButton b{*layer, projectionLayerName(*layer), {}, {}};
        // A background that is neither video nor image keeps the layer's name as its icon.
        if (*layer == ProjectionLayer::fond) {
            if (background == ProjectionBackground::video)
                b.icon = QStringLiteral("fond-video");
            else if (background == ProjectionBackground::image)
                b.icon = QStringLiteral("fond-image");
            b.name = backgroundFileLabel(backgroundPath);
        }
        const auto holding = held.find(*layer);
        // Only the layer's label and the sentence around it are translated; the held title and the
        // file name are user content and go in as they are. An empty part brings no dash or
        // brackets with it.
        b.tooltip = tr(QStringLiteral("Effacer : {calque}"),
            {{QStringLiteral("calque"), tr(projectionLayerLabel(*layer))
                    + (holding == held.end() ? QString() : QStringLiteral(" — ") + holding->second)
                    + (b.name.isEmpty() ? QString() : QStringLiteral(" (") + b.name + u')')}});
        buttons.push_back(std::move(b));
    }
    return buttons;
}

std::vector<ProjectionLayer> layersClearedByClearAll(std::uint32_t activeLayers)
{
    std::vector<ProjectionLayer> layers;
    for (ProjectionLayer layer : allProjectionLayers)
        if (layer != ProjectionLayer::fond && isActive(activeLayers, layer))
            layers.push_back(layer);
    return layers;
}

} // namespace sorel
