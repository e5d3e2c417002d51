// The header above each system of the editor's sheets: the chip's text (what the system holds) and the system
// menu as a table of entries, each one controller operation and so one undo step. The view draws the table; it
// decides nothing.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace sorel {

class ScoreEditorController;
class SolfaDoc;

struct ScoreSystemMenuEntry {
    // A stable name for tests and the view's object names: "addMeasure", "voices:own", "voices:2", "verse:add:1",
    // "verse:remove:0:1", "duplicate", "up", "down", "delete"; "divider" for the line.
    QString action;
    QString label;
    // The submenu holding the entry ("" for the menu itself).
    QString submenu;
    bool enabled = true;
    // A radio entry's mark; none for a plain entry.
    std::optional<bool> marked;
    std::function<void(ScoreEditorController&)> run;
};

// "Système 2 • 4 mesures • 3 voix (réglage propre) • 2 couplets ▾".
QString scoreSystemChipText(const SolfaDoc& doc, int system);
// The entries in menu order, submenus where their entries first appear.
QList<ScoreSystemMenuEntry> scoreSystemMenu(const SolfaDoc& doc, int system);
// The submenu titles, in order.
QString scoreSystemVoicesMenuTitle();
QString scoreSystemLyricsMenuTitle();

} // namespace sorel
