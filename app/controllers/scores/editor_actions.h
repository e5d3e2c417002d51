// What the score editor page hands to its ribbon: the editing controller and the page's own actions. The page
// implements it; the ribbon only calls it, so the ribbon is tested with a recording stand-in.
#pragma once

#include "core/controllers/scores/score_preferences.h"

namespace sorel {

class ScoreEditorController;

class EditorActions {
public:
    virtual ~EditorActions() = default;

    virtual ScoreEditorController& controller() = 0;
    virtual void exportPdf() = 0;
    virtual void print() = 0;
    virtual void exportJson() = 0;
    // Opens the score's properties dialog.
    virtual void properties() = 0;
    // Opens or closes the marks panel.
    virtual void toggleMarks() = 0;
    virtual void setViewMode(ScoreViewMode mode) = 0;
    virtual void setPlayingFrame(bool on) = 0;
    virtual bool marksShown() const = 0;
};

} // namespace sorel
