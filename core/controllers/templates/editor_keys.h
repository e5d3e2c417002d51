// The keys of the template editor's area, as a pure table: a key press and what the editor holds give the one
// action the key runs, or nothing when the key goes on to the page's and the application's own keys. Rows are
// tried in order and the first that decides wins.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QPointF>
#include <QString>
#include <Qt>

#include <optional>

namespace sorel {

struct EditorKeyPress {
    int key = 0; // Qt::Key, the layout's logical key
    Qt::KeyboardModifiers modifiers;
    // What the key types in the active layout (QKeyEvent::text()); letters are read from it, so the key that
    // prints R inserts a rectangle whatever its place on the keyboard.
    QString text;
    bool release = false;
    // The focus is in a text or number field inside the editor area, which takes its own keys.
    bool inTextField = false;
};

struct EditorKeyState {
    bool clipboardEmpty = true;
    // A primary element is selected and exists in the working copy.
    bool hasElement = false;
    // Every selected element is locked (so nothing can be nudged).
    bool allChosenLocked = false;
};

struct EditorKeyAction {
    enum Kind {
        undo, redo, copyStyle, pasteStyle, paste, selectAll, zoomIn, zoomOut, zoomFit, insert, remove, duplicate,
        copy, deselect, nudge
    };
    Kind kind;
    // For `insert`.
    ElementType element = ElementType::rect;
    bool rounded = false;
    // For `nudge`, in template pixels.
    QPointF offset = QPointF();

    bool operator==(const EditorKeyAction&) const = default;
};

std::optional<EditorKeyAction> editorKeyAction(const EditorKeyPress& press, const EditorKeyState& state);

} // namespace sorel
