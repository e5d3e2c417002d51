/*
 * Keeps one template folder controller per kind, announcements or ordinary templates, in a family
 * keyed by a fixed string. The builder ignores the key, which only keeps the two apart.
 */
#include "core/session/template_providers.h"

#include "core/controllers/templates/template_folder_controller.h"
#include "core/session/profile_session.h"

namespace sorel {

const Provider<TemplateFolderController>& templateFolderProvider(bool announcement)
{
    static const ProviderFamily<TemplateFolderController> family(
        QStringLiteral("templateFolder"),
        [](Ref&, const QString&) { return std::make_shared<TemplateFolderController>(); },
        {outputStoreProvider()});
    return family(announcement ? QStringLiteral("annonces") : QStringLiteral("modeles"));
}

} // namespace sorel
