// The score editor page of one stored score: it makes the editing controller (saving through the score list) and
// its player, applies the stored layout once, answers the editor's keys (`scoreEditorKeyAction`) and the Ctrl
// wheel, follows the playing system in the vertical and page sheets, exports PDF (engraved on a worker, one at a
// time) and JSON, prints through the spooler, and keeps the projected score in step with the edits (one update a
// turn of the event loop, with the last revision) and the played beat. Without a stored score of its id it makes
// nothing and the view shows the empty state. Going away saves, stops the player and takes the beat off the
// projected score if it is this one.
#pragma once

#include "app/controllers/scores/editor_actions.h"
#include "core/controllers/scores/score_editor_keys.h"
#include "core/controllers/scores/score_sheet_follower.h"
#include "core/models/scores/projected_score.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace sorel {
class ProjectionController;
class ScoreEditorController;
class ScoreSettingsController;
class ScoresController;
class SolfaPlayer;
struct SolfaCursor;
} // namespace sorel

namespace sorel::app {

class ScoreEditorPageModel : public QObject, public EditorActions {
    Q_OBJECT
    Q_PROPERTY(bool found READ found CONSTANT)
    Q_PROPERTY(QString scoreId READ scoreId CONSTANT)
    Q_PROPERTY(QObject* controller READ controllerObject CONSTANT)
    Q_PROPERTY(bool marksShown READ marksShown NOTIFY marksShownChanged)
    Q_PROPERTY(bool pdfBusy READ pdfBusy NOTIFY pdfBusyChanged)
    // The usage mode is projection.
    Q_PROPERTY(bool projectionMode READ projectionMode NOTIFY projectionChanged)
    // This score is on the projection, and what the bar shows of it.
    Q_PROPERTY(bool projected READ projected NOTIFY projectionChanged)
    Q_PROPERTY(QString projectedMode READ projectedMode NOTIFY projectionChanged)
    Q_PROPERTY(double projectedZoom READ projectedZoom NOTIFY projectionChanged)
    Q_PROPERTY(QString projectedZoomText READ projectedZoomText NOTIFY projectionChanged)
    Q_PROPERTY(bool projectedDark READ projectedDark NOTIFY projectionChanged)
    Q_PROPERTY(bool projectedHeader READ projectedHeader NOTIFY projectionChanged)
    Q_PROPERTY(bool canShrink READ canShrink NOTIFY projectionChanged)
    Q_PROPERTY(bool canGrow READ canGrow NOTIFY projectionChanged)
    Q_PROPERTY(bool toolsShown READ toolsShown NOTIFY projectionChanged)
    // Projected with the tools hidden: the ribbon keeps its play tab alone.
    Q_PROPERTY(bool locked READ locked NOTIFY projectionChanged)
    // The print dialog's printers, once listed.
    Q_PROPERTY(QStringList printers READ printers NOTIFY printersChanged)
    Q_PROPERTY(bool printersListed READ printersListed NOTIFY printersChanged)
    // The lines of the editor's shortcuts dialog: [keys, text] pairs (`scoreEditorShortcuts`).
    Q_PROPERTY(QVariantList shortcuts READ shortcuts CONSTANT)
public:
    struct Services {
        std::shared_ptr<ScoresController> scores;
        std::shared_ptr<ScoreSettingsController> settings;
        std::shared_ptr<ProjectionController> projection;
        // The player of the opened score; none gives a player without sound.
        std::function<std::unique_ptr<SolfaPlayer>()> makePlayer;
        std::function<bool()> projectionMode;
    };

    static constexpr double projectedZoomMin = 0.4;
    static constexpr double projectedZoomMax = 3.0;

    ScoreEditorPageModel(Services services, const QString& id, QObject* parent = nullptr);
    ~ScoreEditorPageModel() override;

    bool found() const { return controller_ != nullptr; }
    QString scoreId() const { return id_; }
    QObject* controllerObject() const;
    ScoreEditorController* editor() const { return controller_.get(); }
    bool pdfBusy() const { return pdfBusy_; }
    bool projectionMode() const { return services_.projectionMode && services_.projectionMode(); }
    bool projected() const { return projected_.has_value(); }
    QString projectedMode() const;
    double projectedZoom() const { return projected_ ? projected_->zoom : 1.0; }
    QString projectedZoomText() const;
    bool projectedDark() const { return projected_ && projected_->dark; }
    bool projectedHeader() const { return projected_ && projected_->header; }
    bool canShrink() const { return projected_ && projected_->zoom > projectedZoomMin; }
    bool canGrow() const { return projected_ && projected_->zoom < projectedZoomMax; }
    bool toolsShown() const { return toolsShown_; }
    bool locked() const { return projected() && !toolsShown_; }
    QStringList printers() const { return printers_; }
    bool printersListed() const { return printersListed_; }
    static QVariantList shortcuts();
    const ScoreSheetFollower& follower() const { return follower_; }

    // ---- the ribbon's actions
    ScoreEditorController& controller() override { return *controller_; }
    // These three ask the view for a place (or the print dialog): `pdfWanted`, `jsonWanted`, `printWanted`.
    void exportPdf() override;
    void print() override;
    void exportJson() override;
    void properties() override;
    Q_INVOKABLE void toggleMarks() override;
    void setViewMode(ScoreViewMode mode) override;
    void setPlayingFrame(bool on) override;
    bool marksShown() const override { return marksShown_; }

    // ---- the view's
    // A key press the focused control left; `focus` is the window's focused item (a text field keeps its keys).
    // True when a row of the editor's keys took it.
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString& text, QQuickItem* focus);
    // A wheel turn over the sheet; true when it zoomed (Ctrl or Meta held), so the sheet does not scroll.
    Q_INVOKABLE bool wheel(int angleDeltaY, int modifiers);
    // A tap on the sheet that nothing took: the chosen cell goes.
    Q_INVOKABLE void background();
    // What a save dialog suggests: the score's file name with `extension`, in the documents folder (a file URL).
    Q_INVOKABLE QUrl suggestedFile(const QString& extension) const;
    // Writes the PDF or the JSON to the chosen place (a path or a file URL), the extension added when missing.
    Q_INVOKABLE void exportPdfTo(const QString& place);
    Q_INVOKABLE void exportJsonTo(const QString& place);
    Q_INVOKABLE void listPrinters();
    // `pages` as the spooler reads them ("1-3,5"), empty for all.
    Q_INVOKABLE void printOn(const QString& printer, int copies, const QString& pages);
    // The scroll of a reveal for the view: {kind: "stay" | "animate" | "jump", target, duration}, from the scroll
    // area (offset, visible, min, max) and the first and last revealed blocks' edges in its content.
    Q_INVOKABLE QVariantMap revealMove(double offset, double visible, double min, double max, double firstTop,
                                       double firstBottom, double lastTop, double lastBottom, int durationMs) const;

    // ---- projection and its bar
    Q_INVOKABLE void toggleProjection();
    Q_INVOKABLE void setProjectedMode(const QString& mode);
    Q_INVOKABLE void stepProjectedZoom(int direction);
    Q_INVOKABLE void setProjectedDark(bool dark);
    Q_INVOKABLE void setProjectedHeader(bool header);
    Q_INVOKABLE void toggleTools();
    Q_INVOKABLE void stopProjection();

    // What a beat of the player does to the sheet and the projection (the controller's notifications call it).
    void beatMoved(const std::optional<SolfaBeat>& beat);

signals:
    void snack(const QString& text);
    void marksShownChanged();
    void pdfBusyChanged();
    void projectionChanged();
    void printersChanged();
    void pdfWanted();
    void jsonWanted();
    void printWanted();
    void propertiesWanted();
    // The chord dialog for a cell {system, measure, voice, beat, verse}.
    void chordWanted(const QVariantMap& cell);
    // The page takes the keyboard focus back (a cell choice or the cell editor went).
    void focusWanted();
    // Bring systems `first` to `last` into view over `durationMs`.
    void revealWanted(int first, int last, int durationMs);

private:
    void controllerChanged();
    void projectionStateChanged();
    void pushRevision();
    void updateProjected(const std::function<void(ProjectedScore&)>& change);
    void run(const ScoreEditorKeyAction& action);
    QCoro::Task<void> writePdf(QString path);
    QCoro::Task<void> loadPrinters();
    QCoro::Task<void> printPdf(QString printer, int copies, QString pages);

    Services services_;
    QString id_;
    std::unique_ptr<ScoreEditorController> controller_;
    QPointer<SolfaPlayer> player_;
    bool marksShown_ = false;
    bool pdfBusy_ = false;
    bool toolsShown_ = false;
    bool settingsApplied_ = false;
    std::optional<ProjectedScore> projected_;
    int lastProjectedRevision_ = -1;
    bool revisionQueued_ = false;
    std::optional<SolfaBeat> lastBeat_;
    bool hadCursor_ = false;
    bool wasEditing_ = false;
    ScoreSheetFollower follower_;
    QStringList printers_;
    bool printersListed_ = false;
};

} // namespace sorel::app
