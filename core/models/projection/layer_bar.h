// The layer bar of the return preview: one button per layer that has something on the outputs, top of the stack
// first, and the clear-all button that leaves the background on.
#pragma once

#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/projection/projection_settings.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sorel {

struct LayerBarButton {
    ProjectionLayer layer;
    // The layer's name, or for the background "fond-video" or "fond-image" after its kind: the icon to show.
    QString icon;
    // The background's file name without its extension; empty for every other layer.
    QString name;
    QString tooltip; // "Effacer : Fond (image, vidéo) (aube)", "Effacer : Bible — Jean 3:16"

    bool operator==(const LayerBarButton&) const = default;
};

// What a layer holds, as its button names it (the title of a text layer's content); layers without a name are
// left out.
using LayerHoldings = std::map<ProjectionLayer, QString>;

// `activeLayers` has bit i set for the layer of stack index i; `backgroundPath` is the background's file (the
// video of a video background, the image of an image background, empty otherwise). A layer named in `held` has
// that name after a dash in its tooltip, so that a screen of stacked texts can be read from the bar.
std::vector<LayerBarButton> layerBarButtons(std::uint32_t activeLayers, ProjectionBackground background,
    const QString& backgroundPath, const LayerHoldings& held = {});

// The titles of the contents on the text layers, trimmed; empty titles are left out.
LayerHoldings textLayerHoldings(const std::vector<std::pair<ProjectionLayer, ProjectedContent>>& contents);

// The layers "Tout effacer (sauf le fond)" clears, in stack order; empty when only the background is on (then the
// bar has no such button).
std::vector<ProjectionLayer> layersClearedByClearAll(std::uint32_t activeLayers);

// The last segment of a path split at either separator, cut before its last "." unless that is its first
// character; empty for a path with no separator.
QString backgroundFileLabel(const QString& path);

} // namespace sorel
