#include "core/models/reader/reading_toolbar.h"

namespace sorel {

ReadingToolbarLayout readingToolbarLayout(const ReadingToolbarInputs& in)
{
    using Action = ReadingToolbarEntry::Action;
    ReadingToolbarLayout out;
    if (in.projectionMode) {
        out.fixed.append({Action::ToggleProjection,
                          in.live ? QStringLiteral("Arrêter la projection")
                                  : QStringLiteral("Projeter sur le deuxième écran (retour projection)"),
                          in.live, true});
        out.fixed.append({Action::ToggleFreeze,
                          in.frozen ? QStringLiteral("Défiger l'écran (envoyer l'image à jour)")
                                    : QStringLiteral("Figer l'écran (il ne change plus)"),
                          in.frozen, in.live});
        out.fixed.append({Action::ToggleTextHidden,
                          in.textHidden ? QStringLiteral("Afficher de nouveau le texte")
                                        : QStringLiteral("Fond seul (masquer le texte)"),
                          in.textHidden, in.live});
    }
    out.fixed.append({Action::Previous, {}, false, true});
    out.fixed.append({Action::Next, {}, false, true});
    out.listen = in.hasListen && (!in.live || in.listenWhileLive);
    out.exportPdf = in.hasExport && !in.live;
    out.separator = out.listen || out.exportPdf;
    return out;
}

} // namespace sorel
