// One system of a sol-fa score drawn as a grid: one picture per system (not per cell, not per score: the renderer is
// software OpenGL here, so each repaint uploads the whole picture). It repaints only when what it draws changes (the
// system's revision, the document, the zoom, the widths, the labels, the palette or its size), never for a cursor
// move or a played beat: the playing cursor is a child item of its own behind the cells, and the cell cursor and the
// selection are light items the sheet lays above.
//
// The picture is painted on worker threads of the grids' own as soon as its inputs are set (the grids of one change
// paint side by side) and taken by the next frame, which waits for it. It is painted into an image of its own,
// handed to the scene graph whole: nothing is copied before painting. A grid wider than `wholeWidth` (a score on
// one line) is painted in columns, only those within `viewport` and one viewport's width on either side.
//
// In the editor it reads a `ScoreEditorController` (its presence is the editing flag); read-only grids (projection,
// import preview) are given a document and the revision that stands for its content.
#pragma once

#include "core/models/solfa/solfa_grid_layout.h"
#include "core/models/solfa/solfa_grid_painter.h"
#include "core/services/solfa/solfa_player.h"

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {
class ScoreEditorController;
class SolfaBeatClock;
}

namespace sorel::app {

class SolfaPlayingCursorItem;

class SolfaSystemGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The editor's controller, or null for a read-only grid.
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY inputsChanged)
    Q_PROPERTY(int system READ system WRITE setSystem NOTIFY inputsChanged)
    // The sheet's scale; 0 takes the controller's zoom.
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY inputsChanged)
    Q_PROPERTY(bool showLabels READ showLabels WRITE setShowLabels NOTIFY inputsChanged)
    Q_PROPERTY(bool boldNotes READ boldNotes WRITE setBoldNotes NOTIFY inputsChanged)
    // Explicit measure widths of a line layout; an empty list for none.
    Q_PROPERTY(QList<double> widths READ widths WRITE setWidths NOTIFY inputsChanged)
    // The part of the grid on screen, in its own coordinates; an empty rectangle for the whole grid. Only a grid
    // wider than `wholeWidth` reads it.
    Q_PROPERTY(QRectF viewport READ viewport WRITE setViewport NOTIFY viewportChanged)
    // How many times the grid's picture was painted anew: a played beat or a cursor move never raises it, nor do
    // the further columns of the same picture that a scrolled line brings into view.
    Q_PROPERTY(int paintCount READ paintCount NOTIFY painted)
public:
    // Grids up to this width (logical pixels) are painted whole; wider ones in columns of `columnWidth`.
    static constexpr double wholeWidth = 16384;
    static constexpr double columnWidth = 2048;

    explicit SolfaSystemGrid(QQuickItem* parent = nullptr);
    ~SolfaSystemGrid() override;

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    void setController(ScoreEditorController* controller);
    int system() const { return system_; }
    void setSystem(int system);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    bool showLabels() const { return showLabels_; }
    void setShowLabels(bool show);
    bool boldNotes() const { return boldNotes_; }
    void setBoldNotes(bool bold);
    QList<double> widths() const { return widths_; }
    void setWidths(const QList<double>& widths);
    void setPalette(const SolfaGridPalette& palette);
    QRectF viewport() const { return viewport_; }
    void setViewport(const QRectF& viewport);

    // A read-only grid's score: `revision` moves whenever the document's content does. `labels` are the system's
    // measure labels and `typicalNeed` the score's typical system need (none: the score's own median).
    void setDocument(std::shared_ptr<const SolfaDoc> doc, int revision, QStringList labels = {},
        std::optional<double> typicalNeed = {});

    // Every input of a read-only grid at once, laid out once (setting them one by one lays out after each). Here
    // `revision` stands for what the system draws: a new document with the same revision and other inputs keeps
    // the layout and the picture.
    struct ReadOnlyInputs {
        std::shared_ptr<const SolfaDoc> doc;
        int revision = 0;
        int system = 0;
        double zoom = 1;
        bool showLabels = true;
        bool boldNotes = false;
        QList<double> widths;
        SolfaGridPalette palette;
        QStringList labels;
        std::optional<double> typicalNeed;
    };
    void setReadOnly(ReadOnlyInputs inputs);
    // The beat being played in a read-only grid (the editor's comes from its controller).
    void setPlaying(std::optional<SolfaPlace> playing, int tempo);

    // The current layout (null before the first document).
    const SolfaGridLayout* layout() const { return layout_.get(); }
    int paintCount() const { return paintCount_; }
    SolfaPlayingCursorItem* playingCursor() const { return cursor_; }

signals:
    void inputsChanged();
    void viewportChanged();
    void painted();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // What the painted image depends on.
    struct Key {
        const void* doc = nullptr;
        int revision = 0;
        int systemRevision = 0;
        int system = 0;
        double scale = 1;
        bool editing = false;
        bool showLabels = true;
        bool boldNotes = false;
        QList<double> widths;
        std::optional<double> typicalNeed;
        QStringList labels;
        SolfaGridPalette palette;
        bool operator==(const Key&) const = default;
    };

    // One column of the picture being painted for a version of the inputs.
    struct Column {
        int version = 0;
        QFuture<QImage> picture;
    };

    void refresh();
    void placeCursor();
    const SolfaDoc* document() const;
    // The picture's inputs changed: a new version, painted at once where it is shown.
    void repaint();
    // The columns across the viewport widened by `margin` on either side (indexes of `columnWidth` wide strips;
    // one column for a whole grid).
    std::vector<int> columnsWithin(double margin) const;
    // The columns the grid keeps: those on screen and those a viewport's width away.
    std::vector<int> keptColumns() const { return columnsWithin(viewport_.width()); }
    // Starts painting the kept columns that are not painted or being painted for the current version; a column
    // off screen asks for a frame when it is done, one on screen is waited for by the frame.
    void startColumns();

    QPointer<ScoreEditorController> controller_;
    QMetaObject::Connection stateConnection_;
    std::shared_ptr<const SolfaDoc> doc_;
    int revision_ = 0;
    QStringList labels_;
    std::optional<double> typicalNeed_;
    std::optional<SolfaPlace> playing_;
    int tempo_ = 90;
    int system_ = 0;
    double zoom_ = 0;
    bool showLabels_ = true;
    bool boldNotes_ = false;
    QList<double> widths_;
    SolfaGridPalette palette_;
    QRectF viewport_;
    std::optional<Key> key_;
    // Given by `setReadOnly`: the revision alone names the document's content.
    bool revisionNamesContent_ = false;
    std::shared_ptr<const SolfaGridLayout> layout_;
    // The picture's version (inputs, size, pixel ratio), its columns being painted, the columns the scene graph
    // holds and the last version counted in `paintCount_`.
    int version_ = 0;
    std::map<int, Column> painting_;
    std::map<int, int> shown_;
    int countedVersion_ = -1;
    int paintCount_ = 0;
    SolfaPlayingCursorItem* cursor_ = nullptr;
};

} // namespace sorel::app
