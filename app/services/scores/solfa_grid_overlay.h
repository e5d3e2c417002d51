// Where the editing overlays of one system grid go, read from the grid's own layout (never measured again): the
// body of the cell being typed while the cell editor is open in this system, the strip of each measure, which
// anchors its menu, and the labels of the marks row, each with its tooltip and, on an edited grid, its removal. The editor's key moves whenever the cell being typed changes, so the view makes a new editor
// for each cell rather than reusing one.
//
// It follows the grid (its inputs, its repaints, its width) and the controller's notifications, and answers after
// the grid has laid out the change: the layout a notification makes is the one these rectangles come from.
#pragma once

#include "core/controllers/scores/score_editor_state.h"
#include "core/models/solfa/solfa_grid_painter.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace sorel {
class ScoreEditorController;
}

namespace sorel::app {

class SolfaSystemGrid;

class SolfaGridOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* grid READ gridObject WRITE setGridObject NOTIFY gridChanged)
    // The grid's controller; null on a read-only grid.
    Q_PROPERTY(QObject* controller READ controller NOTIFY gridChanged)
    // The cell editor is open on a cell of this system.
    Q_PROPERTY(bool editing READ editing NOTIFY placesChanged)
    // Moves whenever the cell being typed changes.
    Q_PROPERTY(int editorKey READ editorKey NOTIFY placesChanged)
    // {system, measure, voice, beat, verse (-1: a note cell)} of that cell.
    Q_PROPERTY(QVariantMap editorCell READ editorCell NOTIFY placesChanged)
    Q_PROPERTY(QRectF editorRect READ editorRect NOTIFY placesChanged)
    // The text style the grid draws that cell in: {family, pixelSize, bold, italic}.
    Q_PROPERTY(QVariantMap editorStyle READ editorStyle NOTIFY placesChanged)
    Q_PROPERTY(int measureCount READ measureCount NOTIFY placesChanged)
    // {x, y, width, height, tooltip} of each label the marks row draws, in the grid's coordinates.
    // Notified only when they change, so typing in a cell rebuilds none of their hover areas.
    Q_PROPERTY(QVariantList markLabels READ markLabels NOTIFY markLabelsChanged)
    // Moves whenever the rectangles may have moved.
    Q_PROPERTY(int revision READ revision NOTIFY placesChanged)
public:
    explicit SolfaGridOverlay(QObject* parent = nullptr);

    QObject* gridObject() const;
    void setGridObject(QObject* grid);
    QObject* controller() const;
    bool editing() const { return editorCell_.has_value(); }
    int editorKey() const { return editorKey_; }
    QVariantMap editorCell() const;
    QRectF editorRect() const { return editorRect_; }
    QVariantMap editorStyle() const { return editorStyle_; }
    int measureCount() const { return measureCount_; }
    QVariantList markLabels() const;
    int revision() const { return revision_; }

    // The measure strip, in the grid's coordinates; empty outside the system.
    Q_INVOKABLE QRectF stripRect(int measure) const;
    // The label the strip shows for that measure (its running number, or its own).
    Q_INVOKABLE QString stripLabel(int measure) const;
    // Removes the mark of that entry of `markLabels` as one step; nothing on a read-only grid.
    Q_INVOKABLE void removeMark(int label);

signals:
    void gridChanged();
    void placesChanged();
    void markLabelsChanged();

private:
    void schedule();
    void refresh();

    QPointer<SolfaSystemGrid> grid_;
    QPointer<ScoreEditorController> controller_;
    QMetaObject::Connection stateConnection_;
    std::optional<SolfaCursor> editorCell_;
    QRectF editorRect_;
    QVariantMap editorStyle_;
    std::vector<SolfaMarkLabel> markLabels_;
    bool labelsRemovable_ = false;
    int editorKey_ = 0;
    int measureCount_ = 0;
    int revision_ = 0;
    bool scheduled_ = false;
};

} // namespace sorel::app
