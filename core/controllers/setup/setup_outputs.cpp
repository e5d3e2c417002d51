/*
 * Reads and writes the display choice of one role through the first output that the setup lists
 * for it. Both ways work on copies: the caller's setup stays unchanged and the edited one is
 * returned.
 */
#include "core/controllers/setup/setup_outputs.h"

namespace sorel {

OutputScreen defaultOutputOf(ScreenRole role)
{
    OutputScreen screen;
    const bool audience = role == ScreenRole::audience;
    screen.id = audience ? QStringLiteral("ecran-1") : QStringLiteral("scene-1");
    screen.name = audience ? QStringLiteral("Écran 1") : QStringLiteral("Scène 1");
    screen.role = role;
    screen.kind = OutputKind::none;
    return screen;
}

QString displayChoiceOf(const ScreenSetup& setup, ScreenRole role)
{
    const bool on = role == ScreenRole::audience ? setup.audienceEnabled : setup.stageEnabled;
    const std::vector<OutputScreen> outputs = setup.of(role);
    // The switch and the output kind must both say display: an output whose role is off reads as
    // "", even with a display id in it.
    if (!on || outputs.empty() || outputs.front().kind != OutputKind::display)
        return {};
    return outputs.front().displayId;
}

ScreenSetup withDisplayChoice(const ScreenSetup& setup, ScreenRole role, const QString& choice)
{
    const std::vector<OutputScreen> outputs = setup.of(role);
    const bool existing = !outputs.empty();
    OutputScreen screen = existing ? outputs.front() : defaultOutputOf(role);
    if (!choice.isEmpty()) {
        screen.kind = OutputKind::display;
        screen.displayId = choice;
    } else {
        // displayId stays in the output; displayChoiceOf() still gives "" because the kind is
        // checked first.
        screen.kind = OutputKind::none;
    }
    ScreenSetup next = existing ? setup.withScreen(screen) : setup;
    if (!existing)
        next.screens.push_back(screen);
    (role == ScreenRole::audience ? next.audienceEnabled : next.stageEnabled) = !choice.isEmpty();
    return next;
}

} // namespace sorel
