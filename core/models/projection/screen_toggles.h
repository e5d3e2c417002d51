// The output toggles of the return preview's header: one square per output of the setup, lit while the output
// shows its texts, and what a press on it does.
#pragma once

#include "core/models/projection/screen_setup.h"

#include <QSet>

#include <vector>

namespace sorel {

enum class ScreenTogglePress {
    none, // an output of kind none: the square does nothing
    hideTexts,
    showTexts,
    switchOn, // an output off in the active look: switch it on, then show its texts
};

struct ScreenToggle {
    OutputScreen screen;
    bool shown = false; // active and not masked
    ScreenTogglePress press = ScreenTogglePress::none;
    QString tooltip;
};

// In setup order, both roles; none without outputs.
std::vector<ScreenToggle> screenToggles(const ScreenSetup& setup, const QSet<QString>& masked);

} // namespace sorel
