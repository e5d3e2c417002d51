/*
 * Works out the wizard's moves and footer from two plain values, the state and the context,
 * keeping nothing between calls. `nextStep` and `previousStep` pick a target and hand it to `go`,
 * which builds the new state and its direction. `afterOutputs` and `beforeContents` hold the
 * choice of pages to pass over, so the way back retraces the way forward. `stepRows` gives the
 * names and labels behind the page keys and the lookup by name.
 */
#include "core/app/setup_wizard_flow.h"

#include <array>

namespace sorel {

namespace {

struct StepRow {
    SetupStep step;
    const char* name;
    const char* label;
};

// The rows follow the order of `SetupStep`, since `rowOf` indexes them by the step's number:
// `screens` is 4 and must be the fifth row. A new step needs its row at the same place.
const std::array<StepRow, setupStepCount> stepRows{{
    {SetupStep::welcome, "welcome", "Bienvenue"},
    {SetupStep::discover, "discover", "Découverte"},
    {SetupStep::account, "account", "Compte"},
    {SetupStep::usage, "usage", "Modules"},
    {SetupStep::screens, "screens", "Écrans"},
    {SetupStep::contents, "contents", "Contenus"},
    {SetupStep::ready, "ready", "Prêt"},
}};

const StepRow& rowOf(SetupStep step) { return stepRows[std::size_t(step)]; }

// The step after the outputs (or after the usage step in reading mode), and the one before the contents.
SetupStep afterOutputs(const SetupContext& context)
{
    return context.contentsOffered ? SetupStep::contents : SetupStep::ready;
}
SetupStep beforeContents(const SetupContext& context)
{
    return context.projectionMode ? SetupStep::screens : SetupStep::usage;
}

} // namespace

QString setupStepName(SetupStep step) { return QString::fromLatin1(rowOf(step).name); }

std::optional<SetupStep> setupStepNamed(const QString& name)
{
    for (const StepRow& row : stepRows)
        if (name == QLatin1String(row.name))
            return row.step;
    return std::nullopt;
}

QString setupStepLabel(SetupStep step) { return QString::fromUtf8(rowOf(step).label); }

SetupWizardState SetupWizardState::go(SetupStep target, int targetSlide) const
{
    // Within one step the slide decides: slide 0 to 1 is forward, 1 to 0 is back. Going from the
    // account step to slide 2 is still a backward move, because the slide counts only when the
    // step is unchanged.
    const bool ahead = int(target) > int(step) || (target == step && targetSlide > slide);
    return {target, targetSlide, ahead};
}

QString SetupWizardState::pageKey() const { return setupStepName(step) + QString::number(slide); }

std::optional<SetupWizardState> nextStep(const SetupWizardState& state, const SetupContext& context)
{
    switch (state.step) {
    case SetupStep::welcome:
        return state.go(SetupStep::discover, 0);
    case SetupStep::discover:
        if (state.slide < discoverSlideCount - 1)
            return state.go(SetupStep::discover, state.slide + 1);
        return state.go(SetupStep::account);
    case SetupStep::account:
        if (!context.accountReady)
            return std::nullopt;
        return state.go(SetupStep::usage);
    case SetupStep::usage:
        // In reading mode without contents, the usage step leads straight to `ready`.
        return state.go(context.projectionMode ? SetupStep::screens : afterOutputs(context));
    case SetupStep::screens:
        return state.go(afterOutputs(context));
    case SetupStep::contents:
        return state.go(SetupStep::ready);
    case SetupStep::ready:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SetupWizardState> previousStep(const SetupWizardState& state, const SetupContext& context)
{
    switch (state.step) {
    case SetupStep::welcome:
        return std::nullopt;
    case SetupStep::discover:
        if (state.slide > 0)
            return state.go(SetupStep::discover, state.slide - 1);
        return state.go(SetupStep::welcome);
    case SetupStep::account:
        // Discovery is re-entered by its last slide, so the slides come back in reverse order.
        return state.go(SetupStep::discover, discoverSlideCount - 1);
    case SetupStep::usage:
        return state.go(SetupStep::account);
    case SetupStep::screens:
        return state.go(SetupStep::usage);
    case SetupStep::contents:
        return state.go(beforeContents(context));
    case SetupStep::ready:
        return state.go(context.contentsOffered ? SetupStep::contents : beforeContents(context));
    }
    return std::nullopt;
}

bool entersAccount(const SetupWizardState& from, const SetupWizardState& to)
{
    return from.step == SetupStep::discover && to.step == SetupStep::account;
}

SetupFooter setupFooter(const SetupWizardState& state, const SetupContext& context)
{
    const bool closing = state.step == SetupStep::ready;
    SetupFooter footer;
    footer.backShown = state.step != SetupStep::welcome;
    footer.backEnabled = footer.backShown && !context.busy;
    // The skip button needs a ready account, and leaves the contents step once the choice is
    // installed.
    footer.skipShown =
        !closing && context.accountReady && !(state.step == SetupStep::contents && context.contentsInstalled);
    footer.skipEnabled = footer.skipShown && !context.busy;
    footer.continueShown = !closing;
    // The account test matches `nextStep`, which returns none there without a ready account;
    // change both together.
    footer.continueEnabled =
        footer.continueShown && !context.busy && (state.step != SetupStep::account || context.accountReady);
    footer.dotsShown = state.step == SetupStep::discover;
    return footer;
}

} // namespace sorel
