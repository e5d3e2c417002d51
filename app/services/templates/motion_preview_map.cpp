#include "app/services/templates/motion_preview_map.h"

#include "app/services/projection/output_view_map.h"
#include "app/services/rendering/template_layer_item.h"
#include "core/controllers/templates/motion_preview.h"

namespace sorel::app {

QVariantMap motionPreviewMap(TemplateScene scene)
{
    const std::shared_ptr<const TemplateScene> played = motionPreviewScene(std::move(scene));
    return {{QStringLiteral("caption"), motionPreviewCaption(played->slideTemplate)},
            {QStringLiteral("background"), played->slideTemplate.background},
            {QStringLiteral("scene"), QVariant::fromValue(TemplateSceneHandle{played})},
            {QStringLiteral("screen"), projectionScreenInputs(played->settings, ScreenFrame{},
                                                              std::set{ProjectionLayer::fond}, {})}};
}

} // namespace sorel::app
