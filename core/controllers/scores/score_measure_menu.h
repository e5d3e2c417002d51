// The drop-down menu of one measure of the editor's grid, as a table: each row gives its label, when it is marked
// (a radio-style mark) and enabled, and the controller operation it runs, each one undo step. The menu is read
// again from the score each time it is shown, so its marks follow the measure; the view only shows the entries and
// hands the chosen one back.
//
// Top level: beats, repeat signs, endings, key change (submenus), the fermata on the chosen beat, the closing
// barline (submenu), the chord on the chosen beat (the chord dialog, which the view opens), a separator, then
// insert, duplicate and delete. A beat is chosen when the cursor is on a note row of this measure.
#pragma once

#include "core/controllers/scores/score_editor_state.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace sorel {

class ScoreEditorController;

// What the rows read of one measure when the menu is built.
struct SolfaMeasureMenuContext {
    int system = 0;
    int measure = 0;
    SolfaMeasure value;
    // The time signature's beats, and the measure's own count or those.
    int signature = 4;
    int beats = 4;
    // The cursor when it is on a note row of this measure.
    std::optional<SolfaCursor> chosen;

    static SolfaMeasureMenuContext of(const SolfaDoc& doc, std::optional<SolfaCursor> cursor, int system,
                                      int measure);
};

enum class SolfaMenuKind { item, submenu, separator };

struct SolfaMeasureMenuRow {
    using Context = SolfaMeasureMenuContext;
    SolfaMenuKind kind = SolfaMenuKind::item;
    std::function<QString(const Context&)> label;
    // Null: the row has no mark.
    std::function<bool(const Context&)> markedWhen;
    // Null: always enabled.
    std::function<bool(const Context&)> enabledWhen;
    // Null for submenus, separators and the chord entry.
    std::function<void(ScoreEditorController&, const Context&)> run;
    // The chord entry: the view opens the chord dialog for the cursor.
    bool opensChordDialog = false;
    QList<SolfaMeasureMenuRow> rows;
};

// The rows in menu order, built once.
const QList<SolfaMeasureMenuRow>& solfaMeasureMenuTable();

// One entry of the menu as shown now, its labels translated and filled.
struct SolfaMeasureMenuEntry {
    SolfaMenuKind kind = SolfaMenuKind::item;
    QString label;
    bool markable = false;
    bool marked = false;
    bool enabled = true;
    bool opensChordDialog = false;
    // Runs the row's operation on the measure the menu was built for; empty where the row has none.
    std::function<void(ScoreEditorController&)> run;
    QList<SolfaMeasureMenuEntry> entries;
};

QList<SolfaMeasureMenuEntry> solfaMeasureMenu(const ScoreEditorController& controller, int system, int measure);

} // namespace sorel
