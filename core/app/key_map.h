// The keyboard shortcuts of the main window's frame: its own keys, then those of the menu's commands. A key
// matches only with exactly its modifiers (Ctrl means Control alone), a keypad key only from the keypad, and a
// held key fires again on every repeat.
#pragma once

#include "core/app/app_menu.h"

#include <Qt>

#include <optional>
#include <vector>

namespace sorel {

struct KeyBinding {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    bool keypad = false;
    AppCommand command;
};

// The frame's own keys: Ctrl+B, Ctrl+Enter (projection mode), Ctrl+F (while the sermons are shown), Ctrl+Space,
// Ctrl+Left, Ctrl+Right and the media play key.
std::vector<KeyBinding> frameBindings(bool projectionMode, bool sermonsShown);
// The commands' keys: F5 to F8 in projection mode only, F11, Alt+M, Ctrl+comma and the text size keys.
std::vector<KeyBinding> commandBindings(bool projectionMode);

// The command a key press runs, taken from the first binding that matches; none when no binding does.
std::optional<AppCommand> commandForKey(const std::vector<KeyBinding>& bindings, int key,
                                        Qt::KeyboardModifiers modifiers);

} // namespace sorel
