// The outputs step of the first-run set-up: which display the audience and the stage output go to, read from and
// written into the output setup. A choice is "" (no output), "auto" (the first secondary display) or a display id.
#pragma once

#include "core/models/projection/screen_setup.h"

#include <QString>

namespace sorel {

inline constexpr char automaticDisplay[] = "auto";

// The output a role gets when the setup has none yet: "ecran-1" "Écran 1" or "scene-1" "Scène 1", kind none.
OutputScreen defaultOutputOf(ScreenRole role);
// The display choice of the role's first output: its display id when the role is on and the output goes to a
// display, else "".
QString displayChoiceOf(const ScreenSetup& setup, ScreenRole role);
// The setup with the role's first output (or its default one, appended) sent to the chosen display, or switched
// off (kind none, display kept) for ""; the role's switch follows.
ScreenSetup withDisplayChoice(const ScreenSetup& setup, ScreenRole role, const QString& choice);

} // namespace sorel
