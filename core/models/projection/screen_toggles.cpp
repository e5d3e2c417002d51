/*
 * Builds one toggle per output of the setup by crossing two facts: whether the active look and
 * group switches let the output project, and whether its id is in the masked set.
 */
#include "core/models/projection/screen_toggles.h"

#include "core/app/translations.h"

#include <algorithm>

namespace sorel {

std::vector<ScreenToggle> screenToggles(const ScreenSetup& setup, const QSet<QString>& masked)
{
    const std::vector<OutputScreen> active = setup.active();
    std::vector<ScreenToggle> toggles;
    for (const OutputScreen& screen : setup.screens) {
        const bool isActive
            = std::any_of(active.begin(), active.end(), [&](const OutputScreen& a) { return a.id == screen.id; });
        const bool isMasked = masked.contains(screen.id);
        ScreenToggle t{screen, isActive && !isMasked, ScreenTogglePress::none, {}};
        if (screen.kind == OutputKind::none) {
            t.tooltip = screen.name + QStringLiteral(" : ") + tr(QStringLiteral("aucune sortie configurée"));
        } else {
            // An inactive output gets switchOn even when its id is masked too. The tooltip follows
            // `shown` alone, so an output that is off reads the same as a masked one.
            t.press = !isActive ? ScreenTogglePress::switchOn
                : isMasked      ? ScreenTogglePress::showTexts
                                : ScreenTogglePress::hideTexts;
            t.tooltip = screen.name + QStringLiteral(" : ")
                + tr(t.shown ? QStringLiteral("affiché (cliquer pour masquer les textes)")
                             : QStringLiteral("textes masqués (cliquer pour les afficher)"));
        }
        toggles.push_back(std::move(t));
    }
    return toggles;
}

} // namespace sorel
