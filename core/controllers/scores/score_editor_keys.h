// The score editor's keyboard as data: the rows that the page tries from top to bottom on a key press that the
// focused control left, each naming its keys, whether Ctrl (or Meta) is held, the condition on the editor and the
// action. A press no row takes is passed on to the window's own keys. Keys are matched by their logical identity,
// so the main keyboard and the numeric keypad reach the same row; a sol-fa letter is matched by the text it types.
#pragma once

#include <QString>
#include <Qt>

#include <optional>
#include <vector>

namespace sorel {

enum class ScoreEditorKey {
    undo,
    redo,
    save,
    print,
    exportPdf,
    togglePlay,
    toggleMarks,
    zoomIn,
    zoomOut,
    zoomReset,
    duplicateMeasure,
    addMeasure,
    addSystem,
    chord,
    slur,
    copyMeasure,
    pasteMeasure,
    stop,
    clearChoice,
    beatForward,
    beatBack,
    rowDown,
    rowUp,
    startEditing,
    clearCell,
    // Opens the cell editor with the typed letter in lower case (`ScoreEditorKeyAction::text`).
    startEditingWith,
};

// What the rows' conditions read at the press.
struct ScoreEditorKeyState {
    // The text the press types, empty when none.
    QString text;
    // The controller has a cursor; on a note row when that cursor is not on a verse.
    bool cell = false;
    bool noteRow = false;
    // The keyboard focus is in an editable text.
    bool typing = false;
    // Playback is running or paused.
    bool playback = false;
};

struct ScoreEditorKeyAction {
    ScoreEditorKey key;
    QString text;
    bool operator==(const ScoreEditorKeyAction&) const = default;
};

// The action of the first row that takes the press, or none when it is passed on.
std::optional<ScoreEditorKeyAction> scoreEditorKeyAction(int key, Qt::KeyboardModifiers modifiers,
                                                         const ScoreEditorKeyState& state);

// One line of the editor's shortcuts dialog: the keys as written and what they do (both French, translated by the
// view).
struct ScoreEditorShortcut {
    QString keys;
    QString text;
};

// The lines of "Raccourcis de l'éditeur", in order: the keys above, then those of the cell editor and the grid.
const std::vector<ScoreEditorShortcut>& scoreEditorShortcuts();

} // namespace sorel
