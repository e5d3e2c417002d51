#include "app/services/scores/solfa_system_grid.h"

#include "app/services/scores/solfa_playing_cursor_item.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/scores/score_entry.h"

#include <QPainter>

#include <algorithm>

namespace sorel::app {

namespace {

// The clock of read-only grids, which have no controller: one for the whole program.
SolfaBeatClock& sharedClock()
{
    static SolfaBeatClock clock;
    return clock;
}

} // namespace

SolfaSystemGrid::SolfaSystemGrid(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , cursor_(new SolfaPlayingCursorItem(this))
{
    setAntialiasing(true);
    setOpaquePainting(false);
}

SolfaSystemGrid::~SolfaSystemGrid() = default;

QObject* SolfaSystemGrid::controllerObject() const
{
    return controller_.data();
}

void SolfaSystemGrid::setControllerObject(QObject* controller)
{
    setController(qobject_cast<ScoreEditorController*>(controller));
}

void SolfaSystemGrid::setController(ScoreEditorController* controller)
{
    if (controller == controller_)
        return;
    disconnect(stateConnection_);
    controller_ = controller;
    if (controller)
        stateConnection_ = connect(controller, &StateNotifierBase::stateChanged, this, &SolfaSystemGrid::refresh);
    emit inputsChanged();
    refresh();
}

void SolfaSystemGrid::setSystem(int system)
{
    if (system == system_)
        return;
    system_ = system;
    emit inputsChanged();
    refresh();
}

void SolfaSystemGrid::setZoom(double zoom)
{
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    emit inputsChanged();
    refresh();
}

void SolfaSystemGrid::setShowLabels(bool show)
{
    if (show == showLabels_)
        return;
    showLabels_ = show;
    emit inputsChanged();
    refresh();
}

void SolfaSystemGrid::setBoldNotes(bool bold)
{
    if (bold == boldNotes_)
        return;
    boldNotes_ = bold;
    emit inputsChanged();
    refresh();
}

void SolfaSystemGrid::setWidths(const QList<double>& widths)
{
    if (widths == widths_)
        return;
    widths_ = widths;
    emit inputsChanged();
    refresh();
}

void SolfaSystemGrid::setPalette(const SolfaGridPalette& palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    cursor_->setFill(palette.cursor);
    refresh();
}

void SolfaSystemGrid::setDocument(std::shared_ptr<const SolfaDoc> doc, int revision, QStringList labels,
    std::optional<double> typicalNeed)
{
    doc_ = std::move(doc);
    revision_ = revision;
    labels_ = std::move(labels);
    typicalNeed_ = typicalNeed;
    refresh();
}

void SolfaSystemGrid::setReadOnly(ReadOnlyInputs inputs)
{
    const bool changed = inputs.system != system_ || inputs.zoom != zoom_ || inputs.showLabels != showLabels_
        || inputs.boldNotes != boldNotes_ || inputs.widths != widths_;
    system_ = inputs.system;
    zoom_ = inputs.zoom;
    showLabels_ = inputs.showLabels;
    boldNotes_ = inputs.boldNotes;
    widths_ = std::move(inputs.widths);
    palette_ = inputs.palette;
    cursor_->setFill(palette_.cursor);
    doc_ = std::move(inputs.doc);
    revision_ = inputs.revision;
    labels_ = std::move(inputs.labels);
    typicalNeed_ = inputs.typicalNeed;
    if (changed)
        emit inputsChanged();
    refresh();
}

void SolfaSystemGrid::setPlaying(std::optional<SolfaPlace> playing, int tempo)
{
    playing_ = playing;
    tempo_ = tempo;
    placeCursor();
}

const SolfaDoc* SolfaSystemGrid::document() const
{
    if (controller_)
        return &controller_->doc();
    return doc_.get();
}

void SolfaSystemGrid::refresh()
{
    const SolfaDoc* doc = document();
    if (!doc) {
        layout_.reset();
        key_.reset();
        cursor_->hide();
        return;
    }
    Key key;
    key.doc = doc;
    key.system = system_;
    key.showLabels = showLabels_;
    key.boldNotes = boldNotes_;
    key.widths = widths_;
    key.palette = palette_;
    if (controller_) {
        const ScoreEditorState& state = controller_->state();
        key.revision = state.sheetRevision;
        key.systemRevision = state.systemRevision(system_);
        key.scale = zoom_ > 0 ? zoom_ : state.zoom;
        key.editing = true;
        key.typicalNeed = controller_->typicalSystemNeed();
        key.labels = controller_->measureLabels().value(system_);
    } else {
        key.revision = revision_;
        key.scale = zoom_ > 0 ? zoom_ : 1;
        key.typicalNeed = typicalNeed_;
        key.labels = labels_;
    }
    if (key_ != key) {
        SolfaGridOptions options;
        options.scale = key.scale;
        options.editing = key.editing;
        options.showLabels = key.showLabels;
        options.boldNotes = key.boldNotes;
        if (!key.widths.isEmpty())
            options.widths = key.widths;
        options.typicalNeed = key.typicalNeed;
        options.measureLabels = key.labels;
        layout_.emplace(*doc, system_, std::move(options));
        key_ = std::move(key);
        setImplicitHeight(layout_->height());
        update();
    }
    placeCursor();
}

void SolfaSystemGrid::placeCursor()
{
    std::optional<SolfaPlace> playing = playing_;
    int tempo = tempo_;
    SolfaBeatClock* clock = &sharedClock();
    if (controller_) {
        const ScoreEditorState& state = controller_->state();
        playing = state.playingFrame ? state.playing : std::nullopt;
        tempo = controller_->doc().tempo;
        clock = &controller_->beatClock();
    }
    if (!layout_ || !playing || playing->sys != system_ || playing->meas < 0
        || playing->meas >= layout_->measureCount() || playing->beat < 0
        || playing->beat >= layout_->beatCount(playing->meas)) {
        cursor_->hide();
        return;
    }
    const double w = width();
    const int m = playing->meas;
    const int b = playing->beat;
    const QRectF from = layout_->cellOf(m, b, w);
    const bool lastBeat = b + 1 >= layout_->beatCount(m);
    const int nextMeasure = lastBeat ? m + 1 : m;
    const QRectF to = nextMeasure < layout_->measureCount()
        ? layout_->cellOf(nextMeasure, lastBeat ? 0 : b + 1, w)
        : from.translated(from.width(), 0);
    cursor_->show(*clock, {m, b}, from, to, layout_->lengthFactor(m, b), 60.0 / std::clamp(tempo, 30, 240));
}

void SolfaSystemGrid::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        placeCursor();
}

void SolfaSystemGrid::paint(QPainter* painter)
{
    if (!layout_)
        return;
    ++paintCount_;
    paintSolfaGrid(*painter, *layout_, width(), palette_);
    emit painted();
}

} // namespace sorel::app

#include "moc_solfa_system_grid.cpp"
