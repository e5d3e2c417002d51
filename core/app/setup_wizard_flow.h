// The steps of the first-run set-up wizard and the rules that move between them: what "Continuer" and
// "Précédent" do on each step, and which footer buttons show and answer. Pure functions of the wizard's state,
// the account readiness, the usage mode and whether contents are installing.
#pragma once

#include <QString>

#include <optional>

namespace sorel {

enum class SetupStep { welcome, discover, account, usage, screens, contents, ready };

inline constexpr int setupStepCount = 7;
inline constexpr int discoverSlideCount = 3;

// "welcome", "discover"… as the step's name in the page keys and the resume mark.
QString setupStepName(SetupStep step);
std::optional<SetupStep> setupStepNamed(const QString& name);
// The French header label of a step ("Bienvenue", "Découverte"…), before translation.
QString setupStepLabel(SetupStep step);

struct SetupWizardState {
    SetupStep step = SetupStep::welcome;
    int slide = 0;        // the discovery slide, 0 to 2, while the step is `discover`
    bool forward = true;  // the last move went forward: steers the page transition only

    // The state after moving to `target` (and `targetSlide`), with the direction of that move.
    SetupWizardState go(SetupStep target, int targetSlide = 0) const;
    // The page's key: the step's name and the slide, so every discovery slide is a page of its own.
    QString pageKey() const;
    friend bool operator==(const SetupWizardState&, const SetupWizardState&) = default;
};

// What the wizard knows when a button is pressed.
struct SetupContext {
    bool accountReady = false;
    bool projectionMode = true;
    bool busy = false; // contents installing or a cloud sync running
    // Whether the contents step has its page; without it the wizard passes over that step both ways.
    bool contentsOffered = false;
    // The contents step's choice is installed: "Continuer" is then its only way on.
    bool contentsInstalled = false;
};

// The state after "Continuer"; none when it does nothing (the closing step, or the account step without a ready
// account).
std::optional<SetupWizardState> nextStep(const SetupWizardState& state, const SetupContext& context);
// The state after "Précédent"; none on the welcome step.
std::optional<SetupWizardState> previousStep(const SetupWizardState& state, const SetupContext& context);
// Leaving the last discovery slide for the account step: the moment an interrupted set-up must be able to resume
// at the usage step, since signing in rebuilds the application.
bool entersAccount(const SetupWizardState& from, const SetupWizardState& to);

struct SetupFooter {
    bool backShown = false;
    bool backEnabled = false;
    bool skipShown = false; // "Passer": ends the set-up at once
    bool skipEnabled = false;
    bool continueShown = false;
    bool continueEnabled = false;
    bool dotsShown = false;
    friend bool operator==(const SetupFooter&, const SetupFooter&) = default;
};

SetupFooter setupFooter(const SetupWizardState& state, const SetupContext& context);

} // namespace sorel
