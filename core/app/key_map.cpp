/*
 * Builds tables of key bindings and looks a key press up in them. Both table functions make a
 * fresh list from the flags they receive, so a list built before a mode change keeps the old keys
 * until it is built again. The lookup returns a command name with a text argument and runs nothing
 * itself.
 */
#include "core/app/key_map.h"

namespace sorel {

namespace {

// Command and argument are read as Latin-1, so the literals passed here must stay within that set.
KeyBinding bind(int key, Qt::KeyboardModifiers modifiers, const char* command, const char* argument = "",
                bool keypad = false)
{
    return {key, modifiers, keypad, {QString::fromLatin1(command), QString::fromLatin1(argument)}};
}

} // namespace

std::vector<KeyBinding> frameBindings(bool projectionMode, bool sermonsShown)
{
    std::vector<KeyBinding> keys{bind(Qt::Key_B, Qt::ControlModifier, "toggleSidebar")};
    if (projectionMode) {
        keys.push_back(bind(Qt::Key_Return, Qt::ControlModifier, "showSelection"));
        // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter with the
        // keypad flag, hence two bindings for one command.
        keys.push_back(bind(Qt::Key_Enter, Qt::ControlModifier, "showSelection", "", true));
    }
    if (sermonsShown)
        keys.push_back(bind(Qt::Key_F, Qt::ControlModifier, "go", "/recherche"));
    keys.push_back(bind(Qt::Key_Space, Qt::ControlModifier, "togglePlay"));
    keys.push_back(bind(Qt::Key_Right, Qt::ControlModifier, "stepSentence", "1"));
    keys.push_back(bind(Qt::Key_Left, Qt::ControlModifier, "stepSentence", "-1"));
    keys.push_back(bind(Qt::Key_MediaTogglePlayPause, Qt::NoModifier, "togglePlay"));
    keys.push_back(bind(Qt::Key_MediaPlay, Qt::NoModifier, "togglePlay"));
    return keys;
}

std::vector<KeyBinding> commandBindings(bool projectionMode)
{
    std::vector<KeyBinding> keys;
    if (projectionMode) {
        keys.push_back(bind(Qt::Key_F5, Qt::NoModifier, "toggleProjection"));
        keys.push_back(bind(Qt::Key_F6, Qt::NoModifier, "toggleFreeze"));
        keys.push_back(bind(Qt::Key_F7, Qt::NoModifier, "toggleTextHidden"));
        keys.push_back(bind(Qt::Key_F8, Qt::NoModifier, "toggleBlack"));
    }
    keys.push_back(bind(Qt::Key_F11, Qt::NoModifier, "toggleFullScreen"));
    keys.push_back(bind(Qt::Key_M, Qt::AltModifier, "findMouse"));
    keys.push_back(bind(Qt::Key_Comma, Qt::ControlModifier, "settings"));
    // "=" and "+" both enlarge by the same step. "+" and "-" are each listed twice because a
    // binding matches either the main keyboard or the keypad, never both.
    keys.push_back(bind(Qt::Key_Equal, Qt::ControlModifier, "textSize", "0.1"));
    keys.push_back(bind(Qt::Key_Plus, Qt::ControlModifier, "textSize", "0.1"));
    keys.push_back(bind(Qt::Key_Plus, Qt::ControlModifier, "textSize", "0.1", true));
    keys.push_back(bind(Qt::Key_Minus, Qt::ControlModifier, "textSize", "-0.1"));
    keys.push_back(bind(Qt::Key_Minus, Qt::ControlModifier, "textSize", "-0.1", true));
    // The empty argument sets this apart from the two stepping forms, which carry a signed number.
    keys.push_back(bind(Qt::Key_0, Qt::ControlModifier, "textSize"));
    keys.push_back(bind(Qt::Key_0, Qt::ControlModifier, "textSize", "", true));
    return keys;
}

std::optional<AppCommand> commandForKey(const std::vector<KeyBinding>& bindings, int key,
                                        Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // The keypad flag is compared on its own, so it must leave the modifiers first. Ctrl with
    // keypad "+" arrives as Control and Keypad: `held` becomes Control, `keypad` is true, and only
    // the binding marked as keypad matches. The group switch flag is dropped so that an active
    // keyboard group does not defeat the exact comparison.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    for (const KeyBinding& binding : bindings)
        if (binding.key == key && binding.modifiers == held && binding.keypad == keypad)
            return binding.command;
    return std::nullopt;
}

} // namespace sorel
