// The moves of the first-run set-up between its steps and what its footer offers on each.
#include "core/app/setup_wizard_flow.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Used for failure messages only. It leaves out the direction, so two states that differ only by
// "forward" print the same name; the comparisons themselves are made on the whole states.
std::string nameOf(const std::optional<SetupWizardState>& state)
{
    return state ? state->pageKey().toStdString() : "none";
}

} // namespace

// Checks both moves from each step. An expected nullopt means that there is nowhere to go: no
// "back" from the welcome step, no "next" from the ready step, and no "next" from the account step
// until the account is ready.
TEST(SetupWizardFlow, continueAndBackMoveByTheStepTables)
{
    using S = SetupStep;
    // The three flags are copied into the SetupContext, and "next" and "back" are the whole states
    // expected, in the order step, slide, forward. A move onward expects true as its last value
    // and a move back expects false.
    struct Case {
        S step;
        int slide;
        bool projection;
        bool contents;
        bool accountReady;
        std::optional<SetupWizardState> next;
        std::optional<SetupWizardState> back;
    };
    // Steps that don't apply are passed over in a row: without projection and without contents,
    // usage goes straight to ready, and ready goes straight back to usage. An account that isn't
    // ready stops only the move onward from the account step: the discovery slides still advance,
    // and "back" from the account step still works.
    const Case cases[] = {
        {S::welcome, 0, true, true, false, SetupWizardState{S::discover, 0, true}, std::nullopt},
        {S::discover, 0, true, true, false, SetupWizardState{S::discover, 1, true}, SetupWizardState{S::welcome, 0, false}},
        {S::discover, 1, true, true, false, SetupWizardState{S::discover, 2, true}, SetupWizardState{S::discover, 0, false}},
        {S::discover, 2, true, true, false, SetupWizardState{S::account, 0, true}, SetupWizardState{S::discover, 1, false}},
        // "Précédent" from the account step returns to the last discovery slide.
        {S::account, 0, true, true, true, SetupWizardState{S::usage, 0, true}, SetupWizardState{S::discover, 2, false}},
        {S::account, 0, true, true, false, std::nullopt, SetupWizardState{S::discover, 2, false}},
        {S::usage, 0, true, true, true, SetupWizardState{S::screens, 0, true}, SetupWizardState{S::account, 0, false}},
        // Reading mode passes over the outputs both ways.
        {S::usage, 0, false, true, true, SetupWizardState{S::contents, 0, true}, SetupWizardState{S::account, 0, false}},
        {S::contents, 0, false, true, true, SetupWizardState{S::ready, 0, true}, SetupWizardState{S::usage, 0, false}},
        {S::screens, 0, true, true, true, SetupWizardState{S::contents, 0, true}, SetupWizardState{S::usage, 0, false}},
        {S::contents, 0, true, true, true, SetupWizardState{S::ready, 0, true}, SetupWizardState{S::screens, 0, false}},
        {S::ready, 0, true, true, true, std::nullopt, SetupWizardState{S::contents, 0, false}},
        // Without a contents page the wizard passes over that step too.
        {S::usage, 0, false, false, true, SetupWizardState{S::ready, 0, true}, SetupWizardState{S::account, 0, false}},
        {S::screens, 0, true, false, true, SetupWizardState{S::ready, 0, true}, SetupWizardState{S::usage, 0, false}},
        {S::ready, 0, false, false, true, std::nullopt, SetupWizardState{S::usage, 0, false}},
        {S::ready, 0, true, false, true, std::nullopt, SetupWizardState{S::screens, 0, false}},
    };
    for (const Case& c : cases) {
        // Every row starts with "forward" true, so the false expected in "back" has to be set by
        // the move and can't be carried over from the starting state.
        const SetupWizardState state{c.step, c.slide, true};
        SetupContext context;
        context.projectionMode = c.projection;
        context.contentsOffered = c.contents;
        context.accountReady = c.accountReady;
        // Both moves are computed from the same constant state, so neither depends on the other
        // having run.
        const auto next = nextStep(state, context);
        const auto back = previousStep(state, context);
        EXPECT_EQ(next, c.next) << nameOf(state) << " -> " << nameOf(next);
        EXPECT_EQ(back, c.back) << nameOf(state) << " <- " << nameOf(back);
    }
}

TEST(SetupWizardFlow, directionAndPageKeyFollowEveryMove)
{
    // The page key joins the step's name and the slide number, which gives each discovery slide a
    // key of its own.
    const SetupWizardState slide1{SetupStep::discover, 1, true};
    EXPECT_EQ(slide1.pageKey(), QStringLiteral("discover1"));
    EXPECT_TRUE(slide1.go(SetupStep::discover, 2).forward);
    EXPECT_FALSE(slide1.go(SetupStep::discover, 0).forward);
    // Going to the very same slide doesn't count as forward.
    EXPECT_FALSE(slide1.go(SetupStep::discover, 1).forward);
    // The step is compared before the slide: this move goes from slide 1 to slide 0, the default,
    // and is still forward because usage comes after discover.
    EXPECT_TRUE(slide1.go(SetupStep::usage).forward);
    EXPECT_FALSE(slide1.go(SetupStep::welcome).forward);
    EXPECT_NE(slide1.pageKey(), slide1.go(SetupStep::discover, 2).pageKey());

    // Arriving from the last discovery slide counts as entering the account step; coming back to
    // it from usage doesn't.
    EXPECT_TRUE(entersAccount(SetupWizardState{SetupStep::discover, 2, true}, SetupWizardState{SetupStep::account, 0, true}));
    EXPECT_FALSE(entersAccount(SetupWizardState{SetupStep::usage, 0, true}, SetupWizardState{SetupStep::account, 0, false}));
    // Casting 0 to setupStepCount - 1 relies on the steps being numbered from zero without gaps.
    // If two steps shared a name, one of them would fail to come back as itself. An unknown name
    // gives nullopt.
    for (int i = 0; i < setupStepCount; ++i)
        EXPECT_EQ(setupStepNamed(setupStepName(SetupStep(i))), SetupStep(i));
    EXPECT_EQ(setupStepNamed(QStringLiteral("autre")), std::nullopt);
}

// The footer depends on the step, on whether the account is ready, on whether work is running and
// on whether the contents are installed. A button that is hidden is also expected to be disabled,
// as with "back" on the welcome step or "continue" on the ready step.
TEST(SetupWizardFlow, footerFollowsAccountReadinessAndBusyness)
{
    using S = SetupStep;
    struct Case {
        S step;
        bool accountReady;
        bool busy;
        SetupFooter footer; // back shown/enabled, skip shown/enabled, continue shown/enabled, dots
        // Has a default so that only the rows about installed contents need to give it.
        bool contentsInstalled = false;
    };
    // The seven values read in pairs: on the account step with an incomplete profile, {true, true,
    // false, false, true, false, false} is "back" usable, "skip" hidden, "continue" shown but
    // disabled, and no dots. The busy row keeps its three buttons shown and disables each. The
    // dots appear on the discovery step alone.
    const Case cases[] = {
        {S::welcome, true, false, {false, false, true, true, true, true, false}},
        {S::discover, true, false, {true, true, true, true, true, true, true}},
        // Offline counts as ready: "Passer" shows and "Continuer" works on the account step.
        {S::account, true, false, {true, true, true, true, true, true, false}},
        // An incomplete profile hides "Passer" everywhere and stops "Continuer" on the account step only.
        {S::account, false, false, {true, true, false, false, true, false, false}},
        {S::usage, false, false, {true, true, false, false, true, true, false}},
        {S::welcome, false, false, {false, false, false, false, true, true, false}},
        // Installing or syncing disables every button.
        {S::screens, true, true, {true, false, true, false, true, false, false}},
        {S::ready, true, false, {true, true, false, false, false, false, false}},
        // Once the contents are installed, "Continuer" alone goes on from their step; elsewhere nothing changes.
        {S::contents, true, false, {true, true, true, true, true, true, false}},
        {S::contents, true, false, {true, true, false, false, true, true, false}, true},
        {S::screens, true, false, {true, true, true, true, true, true, false}, true},
    };
    for (const Case& c : cases) {
        // A new context for each row. The projection mode and the contents offer keep their
        // defaults, as no row here varies them.
        SetupContext context;
        context.accountReady = c.accountReady;
        context.busy = c.busy;
        context.contentsInstalled = c.contentsInstalled;
        // The slide is 0 and the direction forward in every row, so the differences between the
        // expected footers come from the step and the three flags.
        EXPECT_EQ(setupFooter(SetupWizardState{c.step, 0, true}, context), c.footer)
            << setupStepName(c.step).toStdString() << " ready=" << c.accountReady << " busy=" << c.busy
            << " installed=" << c.contentsInstalled;
    }
}
