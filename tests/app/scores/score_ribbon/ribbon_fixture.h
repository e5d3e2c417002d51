// What the ribbon's tests share: the editor's controller on virtual time over a real score list in a temporary
// profile (the hymn of the editor's tests), a ribbon on it, and page actions that record what they are asked.
#pragma once

#include "app/controllers/scores/editor_actions.h"
#include "app/services/scores/score_ribbon.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace sorel::test {

class RecordingActions : public QObject, public EditorActions {
    Q_OBJECT
public:
    explicit RecordingActions(ScoreEditorController& controller)
        : controller_(controller)
    {
    }
    ScoreEditorController& controller() override { return controller_; }
    void exportPdf() override { calls << QStringLiteral("exportPdf"); }
    void print() override { calls << QStringLiteral("print"); }
    void exportJson() override { calls << QStringLiteral("exportJson"); }
    void properties() override { calls << QStringLiteral("properties"); }
    void toggleMarks() override
    {
        calls << QStringLiteral("toggleMarks");
        marks = !marks;
    }
    void setViewMode(ScoreViewMode mode) override
    {
        calls << QStringLiteral("setViewMode:%1").arg(int(mode));
        controller_.setViewMode(mode);
    }
    void setPlayingFrame(bool on) override
    {
        calls << QStringLiteral("setPlayingFrame:%1").arg(on);
        controller_.setPlayingFrame(on);
    }
    bool marksShown() const override { return marks; }

    QStringList calls;
    bool marks = false;

private:
    ScoreEditorController& controller_;
};

struct RibbonFixture : EditorFixture {
    std::unique_ptr<RecordingActions> actions;
    std::unique_ptr<app::ScoreRibbon> ribbon;
    // What a case keeps from before its tap.
    QString prepared;

    explicit RibbonFixture(std::shared_ptr<SolfaDoc> doc = hymn(), std::unique_ptr<ScorePlayback> playback = {})
        : EditorFixture(std::move(doc), std::move(playback))
        , actions(std::make_unique<RecordingActions>(*editor))
        , ribbon(std::make_unique<app::ScoreRibbon>())
    {
        ribbon->setActionsObject(actions.get());
        ribbon->setControllerObject(editor.get());
    }
    ~RibbonFixture()
    {
        ribbon.reset();
        actions.reset();
    }

    app::RibbonTool* tool(const QString& id) const { return ribbon->model().tool(id); }
    bool enabled(const QString& id) const { return tool(id) && tool(id)->enabled(); }
    bool selected(const QString& id) const { return tool(id) && tool(id)->selected(); }
    QString text(const QString& id) const { return tool(id) ? tool(id)->text() : QString(); }
};

} // namespace sorel::test
