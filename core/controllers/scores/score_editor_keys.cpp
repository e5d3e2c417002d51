/*
 * Turns a key press into an editor action by walking a fixed table from top to bottom and taking
 * the first row whose Ctrl state, condition and key all fit. Rows without an action end the search
 * early, so the order of the table carries much of the meaning. Nothing is executed or remembered
 * here: the caller describes the editor in a `ScoreEditorKeyState` and carries out the action it
 * gets back. The list of shortcuts shown to the user is a separate, hand-written text that does
 * not follow the table by itself.
 */
#include "core/controllers/scores/score_editor_keys.h"

#include <QRegularExpression>

#include <initializer_list>
#include <vector>

namespace sorel {

namespace {

// `cell` also holds while a text is being typed, so Ctrl+D and Ctrl+M work during entry;
// `cellNotTyping` leaves Ctrl+C and Ctrl+V to the text field.
enum class When { always, cell, noteRow, cellNotTyping, playback, typing, noCell };

// One line of the table. `ctrl` must equal the state of the press, so a row without Ctrl never
// takes a press with it.
struct Row {
    // Empty: any key.
    std::vector<int> keys;
    bool ctrl = false;
    When when = When::always;
    // None: the press is passed on.
    std::optional<ScoreEditorKey> action;
    // Matched by the typed text rather than by its key.
    bool solfaText = false;
};

const std::vector<Row>& rows()
{
    using K = ScoreEditorKey;
    // The rows with any key and no action are barriers. The first stops each Ctrl press not taken
    // above it. The `typing` one leaves everything but F5 and the Escape of a playback to the text
    // field, so Space types a space there. The `noCell` one guards the cell rows below. Escape
    // stands twice: it stops a playback first, and only a later press clears the choice. A new row
    // must go on the right side of these barriers.
    static const std::vector<Row> table{
        {{Qt::Key_Z}, true, When::always, K::undo},
        {{Qt::Key_Y}, true, When::always, K::redo},
        {{Qt::Key_S}, true, When::always, K::save},
        {{Qt::Key_P}, true, When::always, K::print},
        {{Qt::Key_E}, true, When::always, K::exportPdf},
        {{Qt::Key_Space}, true, When::always, K::togglePlay},
        {{Qt::Key_I}, true, When::always, K::toggleMarks},
        {{Qt::Key_Equal, Qt::Key_Plus}, true, When::always, K::zoomIn},
        {{Qt::Key_Minus}, true, When::always, K::zoomOut},
        {{Qt::Key_0}, true, When::always, K::zoomReset},
        {{Qt::Key_D}, true, When::cell, K::duplicateMeasure},
        {{Qt::Key_M}, true, When::cell, K::addMeasure},
        {{Qt::Key_Return, Qt::Key_Enter}, true, When::cell, K::addSystem},
        {{Qt::Key_K}, true, When::noteRow, K::chord},
        {{Qt::Key_L}, true, When::noteRow, K::slur},
        {{Qt::Key_C}, true, When::cellNotTyping, K::copyMeasure},
        {{Qt::Key_V}, true, When::cellNotTyping, K::pasteMeasure},
        {{}, true, When::always, std::nullopt},
        {{Qt::Key_F5}, false, When::always, K::togglePlay},
        {{Qt::Key_Escape}, false, When::playback, K::stop},
        {{}, false, When::typing, std::nullopt},
        {{Qt::Key_Space}, false, When::always, K::togglePlay},
        {{Qt::Key_Escape}, false, When::cell, K::clearChoice},
        {{}, false, When::noCell, std::nullopt},
        {{Qt::Key_Right, Qt::Key_Tab}, false, When::cell, K::beatForward},
        {{Qt::Key_Left, Qt::Key_Backtab}, false, When::cell, K::beatBack},
        {{Qt::Key_Down}, false, When::cell, K::rowDown},
        {{Qt::Key_Up}, false, When::cell, K::rowUp},
        {{Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}, false, When::cell, K::startEditing},
        {{Qt::Key_Delete, Qt::Key_Backspace}, false, When::cell, K::clearCell},
        {{}, false, When::cell, K::startEditingWith, true},
    };
    return table;
}

bool holds(When when, const ScoreEditorKeyState& state)
{
    switch (when) {
    case When::always: return true;
    case When::cell: return state.cell;
    case When::noteRow: return state.cell && state.noteRow;
    case When::cellNotTyping: return state.cell && !state.typing;
    case When::playback: return state.playback;
    case When::typing: return state.typing;
    case When::noCell: return !state.cell;
    }
    // Reached only by a value outside the enumeration; such a row does not apply.
    return false;
}

bool isSolfaKey(const QString& text)
{
    // One character in either case: "d" and "-" match, while "dr" and an empty text do not.
    static const QRegularExpression pattern(QStringLiteral("^[drmfsltDRMFSLT\\-.,']$"));
    return pattern.match(text).hasMatch();
}

} // namespace

std::optional<ScoreEditorKeyAction> scoreEditorKeyAction(int key, Qt::KeyboardModifiers modifiers,
                                                         const ScoreEditorKeyState& state)
{
    // Only Ctrl, Meta and Shift are read, so the flag that Qt sets for the numeric keypad does not
    // keep its Enter from matching.
    const bool ctrl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    for (const Row& row : rows()) {
        if (row.ctrl != ctrl || !holds(row.when, state))
            continue;
        // Tested before the keys: this row's key list is empty, which would otherwise let any key
        // through.
        if (row.solfaText) {
            if (!isSolfaKey(state.text))
                continue;
        } else if (!row.keys.empty() && std::find(row.keys.begin(), row.keys.end(), key) == row.keys.end()) {
            continue;
        }
        // Not the same as going on: Ctrl+K on a verse row fails its own row, reaches the Ctrl
        // barrier and is passed on here.
        if (!row.action)
            return std::nullopt;
        ScoreEditorKey action = *row.action;
        // Shift turns undo into redo and a step forward into a step back.
        if (shift && action == ScoreEditorKey::undo)
            action = ScoreEditorKey::redo;
        // Limited to Tab, so Shift with the right arrow still steps forward. Backtab needs no
        // change, having its own key in the table.
        if (shift && action == ScoreEditorKey::beatForward && key == Qt::Key_Tab)
            action = ScoreEditorKey::beatBack;
        // A typed "D" opens the cell with "d"; other actions carry no text.
        return ScoreEditorKeyAction{action, action == ScoreEditorKey::startEditingWith ? state.text.toLower()
                                                                                         : QString()};
    }
    return std::nullopt;
}

// Kept by hand: a key changed in `rows` must be changed here too. The list is static, so the
// returned reference stays valid.
const std::vector<ScoreEditorShortcut>& scoreEditorShortcuts()
{
    static const std::vector<ScoreEditorShortcut> lines = {
        {QStringLiteral("Espace"), QStringLiteral("Lecture / pause (hors saisie) ; sur une note choisie : lecture depuis elle")},
        {QStringLiteral("Ctrl+Espace ou F5"), QStringLiteral("Lecture / pause, même pendant la saisie ; Échap arrête la lecture")},
        {QStringLiteral("Ctrl+Z / Ctrl+Y"), QStringLiteral("Annuler / rétablir (aussi Ctrl+Maj+Z)")},
        {QStringLiteral("Ctrl+S"), QStringLiteral("Enregistrer maintenant (l'enregistrement est aussi automatique)")},
        {QStringLiteral("Ctrl+P / Ctrl+E"), QStringLiteral("Imprimer / exporter en PDF")},
        {QStringLiteral("Ctrl+I"), QStringLiteral("Panneau des indications (tempo, nuances, articulations…)")},
        {QStringLiteral("Ctrl+K / Ctrl+L"), QStringLiteral("Accord (guitare) / liaison sur le temps choisi")},
        {QStringLiteral("Ctrl+C / Ctrl+V"), QStringLiteral("Copier / coller la mesure (hors saisie)")},
        {QStringLiteral("Ctrl+ + / Ctrl+ - / Ctrl+0"), QStringLiteral("Zoom avant / arrière / 100 % (aussi Ctrl + molette)")},
        {QStringLiteral("Ctrl+M / Ctrl+D"), QStringLiteral("Insérer / dupliquer la mesure de la case")},
        {QStringLiteral("Ctrl+Entrée"), QStringLiteral("Nouveau système après celui de la case")},
        {QStringLiteral("Clic, flèches"), QStringLiteral("Choisir une note, se déplacer de case en case")},
        {QStringLiteral("d r m f s l t, Entrée, F2"), QStringLiteral("Sur une note choisie : commencer la saisie (ou recliquer)")},
        {QStringLiteral("Suppr"), QStringLiteral("Vider la case choisie")},
        // Keys of the cell editor and the grid.
        {QStringLiteral(": ou Tab"), QStringLiteral("Pendant la saisie : temps suivant (Maj+Tab : précédent)")},
        {QStringLiteral("Entrée / Maj+Entrée"), QStringLiteral("Pendant la saisie : voix (ou couplet) suivante / précédente")},
        {QStringLiteral("Échap"), QStringLiteral("Fin de la saisie, puis quitter la case")},
    };
    return lines;
}

} // namespace sorel
