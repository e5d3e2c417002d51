/*
 * Turns one key press and a few facts about the selection into at most one editor action, without
 * touching the editor itself. Releases and presses meant for a text field are turned away first.
 * Then come the keys that need no selection, and last those that act on the selected element.
 */
#include "core/controllers/templates/editor_keys.h"

#include "core/controllers/templates/new_element.h"

namespace sorel {

namespace {

// The insertion of a letter typed alone: T a text, U a spectrum, else the shape of that letter.
std::optional<EditorKeyAction> insertionOf(const EditorKeyPress& press)
{
    // Without typed text the key code stands in: Qt::Key_A to Qt::Key_Z equal the codes of the
    // capital letters, so no table is needed.
    QChar letter;
    if (press.text.size() == 1)
        letter = press.text.at(0).toUpper();
    else if (press.text.isEmpty() && press.key >= Qt::Key_A && press.key <= Qt::Key_Z)
        letter = QChar(press.key);
    using A = EditorKeyAction;
    if (letter == u'T')
        return A{A::insert, ElementType::text};
    if (letter == u'U')
        return A{A::insert, ElementType::spectrum};
    for (const ShapeShortcut& shape : shapeShortcuts())
        if (letter == shape.letter)
            return A{A::insert, shape.kind, shape.rounded};
    return std::nullopt;
}

std::optional<QPointF> arrowOf(int key)
{
    // Template y grows downwards, so Up is -1.
    switch (key) {
    case Qt::Key_Left: return QPointF(-1, 0);
    case Qt::Key_Right: return QPointF(1, 0);
    case Qt::Key_Up: return QPointF(0, -1);
    case Qt::Key_Down: return QPointF(0, 1);
    default: return std::nullopt;
    }
}

} // namespace

std::optional<EditorKeyAction> editorKeyAction(const EditorKeyPress& press, const EditorKeyState& state)
{
    using A = EditorKeyAction;
    if (press.release || press.inTextField)
        return std::nullopt;
    const bool ctrl = press.modifiers.testFlag(Qt::ControlModifier);
    const bool shift = press.modifiers.testFlag(Qt::ShiftModifier);
    // The keypad's plus, minus and zero are other keys: they never zoom.
    const bool keypad = press.modifiers.testFlag(Qt::KeypadModifier);
    const int key = press.key;
    if (ctrl) {
        if (key == Qt::Key_Z)
            return A{shift ? A::redo : A::undo};
        if (key == Qt::Key_Y)
            return A{A::redo};
        // The two style rows must come before paste and copy, which do not look at Shift and would
        // otherwise take Ctrl+Shift+V and Ctrl+Shift+C.
        if (shift && key == Qt::Key_C)
            return A{A::copyStyle};
        if (shift && key == Qt::Key_V)
            return A{A::pasteStyle};
        // With an empty clipboard no later row takes Ctrl+V, so the press goes on to the page.
        if (key == Qt::Key_V && !state.clipboardEmpty)
            return A{A::paste};
        if (key == Qt::Key_A)
            return A{A::selectAll};
        if (!keypad && (key == Qt::Key_Equal || key == Qt::Key_Plus))
            return A{A::zoomIn};
        if (!keypad && key == Qt::Key_Minus)
            return A{A::zoomOut};
        if (!keypad && key == Qt::Key_0)
            return A{A::zoomFit};
    } else if (!shift) {
        if (std::optional<A> insertion = insertionOf(press))
            return insertion;
    }
    // What follows needs an element; without one, Delete, Escape and the arrows are left to the
    // page.
    if (!state.hasElement)
        return std::nullopt;
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        return A{A::remove};
    if (ctrl && key == Qt::Key_D)
        return A{A::duplicate};
    if (ctrl && key == Qt::Key_C)
        return A{A::copy};
    if (key == Qt::Key_Escape)
        return A{A::deselect};
    if (const std::optional<QPointF> arrow = arrowOf(key)) {
        if (state.allChosenLocked)
            return std::nullopt;
        // Shift makes the step ten times longer: Left gives (-1, 0) and Shift+Left (-10, 0). The
        // kind and the false only fill the fields before the offset.
        return A{A::nudge, ElementType::rect, false, *arrow * (shift ? 10 : 1)};
    }
    return std::nullopt;
}

} // namespace sorel
