/*
 * Turns a grid's finished layout and the controller's cursor into the rectangle, text style and
 * labels that views place over the grid. Signals from the grid and the controller all lead to
 * schedule, which queues one refresh; refresh recomputes the stored places in a single pass and
 * then announces them. Measure strips are not stored but read from the layout when asked. Both
 * pointers are guarded, so after the grid is destroyed the next refresh leaves no cell and no
 * labels.
 */
#include "app/services/scores/solfa_grid_overlay.h"

#include "app/services/scores/solfa_cell_entry.h"
#include "app/services/scores/solfa_system_grid.h"
#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/solfa/solfa_marks.h"

namespace sorel::app {
namespace {

// The row's label ("Texte" for a code the table lacks), its description, and the removal hint when there is one.
QString markTooltip(const SolfaMark& mark, bool removable)
{
    QStringList parts;
    if (const SolfaMarkDef* def = solfaMarkDef(mark.code))
        parts << sorel::tr(def->label) << sorel::tr(def->description);
    else
        parts << sorel::tr(QStringLiteral("Texte"));
    if (removable)
        parts << sorel::tr(QStringLiteral("Clic droit : retirer"));
    return parts.join(QStringLiteral(" — "));
}

} // namespace

SolfaGridOverlay::SolfaGridOverlay(QObject* parent)
    : QObject(parent)
{
}

QObject* SolfaGridOverlay::gridObject() const
{
    return grid_.data();
}

void SolfaGridOverlay::setGridObject(QObject* grid)
{
    auto* next = qobject_cast<SolfaSystemGrid*>(grid);
    if (next == grid_)
        return;
    // Drops every connection from the old grid; otherwise its repaints would go on scheduling
    // refreshes here.
    if (grid_)
        disconnect(grid_, nullptr, this, nullptr);
    grid_ = next;
    if (next) {
        connect(next, &SolfaSystemGrid::inputsChanged, this, [this] {
            // The grid's inputs can change without its controller changing, so the state
            // connection is moved, and gridChanged emitted, just when the controller differs. The
            // old connection goes first, or the former controller would still trigger refreshes.
            if (grid_ && grid_->controllerObject() != controller_.data()) {
                disconnect(stateConnection_);
                controller_ = qobject_cast<ScoreEditorController*>(grid_->controllerObject());
                if (controller_)
                    stateConnection_ = connect(controller_, &StateNotifierBase::stateChanged, this,
                                               &SolfaGridOverlay::schedule);
                emit gridChanged();
            }
            schedule();
        });
        connect(next, &SolfaSystemGrid::painted, this, &SolfaGridOverlay::schedule);
        connect(next, &QQuickItem::widthChanged, this, &SolfaGridOverlay::schedule);
        connect(next, &QQuickItem::implicitHeightChanged, this, &SolfaGridOverlay::schedule);
        connect(next, &QObject::destroyed, this, &SolfaGridOverlay::schedule);
    }
    // On the first grid this connection is still empty, and disconnecting it does nothing.
    disconnect(stateConnection_);
    controller_ = next ? qobject_cast<ScoreEditorController*>(next->controllerObject()) : nullptr;
    if (controller_)
        stateConnection_ =
            connect(controller_, &StateNotifierBase::stateChanged, this, &SolfaGridOverlay::schedule);
    emit gridChanged();
    schedule();
}

QObject* SolfaGridOverlay::controller() const
{
    return controller_.data();
}

QVariantMap SolfaGridOverlay::editorCell() const
{
    return editorCell_ ? solfaCellMap(*editorCell_) : QVariantMap();
}

QRectF SolfaGridOverlay::stripRect(int measure) const
{
    const SolfaGridLayout* layout = grid_ ? grid_->layout() : nullptr;
    if (!layout || measure < 0 || measure >= layout->measureCount())
        return {};
    return layout->stripRect(measure, grid_->width());
}

QString SolfaGridOverlay::stripLabel(int measure) const
{
    const SolfaGridLayout* layout = grid_ ? grid_->layout() : nullptr;
    // A measure outside the list gives an empty label, because value falls back to a default
    // string.
    return layout ? layout->options().measureLabels.value(measure) : QString();
}

QVariantList SolfaGridOverlay::markLabels() const
{
    QVariantList labels;
    labels.reserve(qsizetype(markLabels_.size()));
    for (const SolfaMarkLabel& label : markLabels_)
        labels.append(QVariantMap{{QStringLiteral("x"), label.box.x()},
                                  {QStringLiteral("y"), label.box.y()},
                                  {QStringLiteral("width"), label.box.width()},
                                  {QStringLiteral("height"), label.box.height()},
                                  {QStringLiteral("tooltip"), markTooltip(label.mark, labelsRemovable_)}});
    return labels;
}

void SolfaGridOverlay::removeMark(int label)
{
    if (!controller_ || !grid_ || label < 0 || label >= int(markLabels_.size()))
        return;
    // The reference stays valid through the call: a state change raised by it just queues a
    // refresh, so markLabels_ is not replaced meanwhile.
    const SolfaMarkLabel& chosen = markLabels_[std::size_t(label)];
    controller_->removeMark(grid_->system(), chosen.measure, chosen.mark);
}

// The grid lays out on the same notification; reading its layout one turn later reads the new one.
void SolfaGridOverlay::schedule()
{
    if (scheduled_)
        return;
    // Several signals in one turn share one refresh: if the inputs, a repaint and the state all
    // notify, the first queues the call and the others return above.
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &SolfaGridOverlay::refresh, Qt::QueuedConnection);
}

void SolfaGridOverlay::refresh()
{
    // Cleared before any work, so a change raised by the signals emitted below can queue another
    // refresh.
    scheduled_ = false;
    const SolfaGridLayout* layout = grid_ ? grid_->layout() : nullptr;
    std::optional<SolfaCursor> cell;
    QRectF rect;
    QVariantMap style;
    if (layout && controller_) {
        const ScoreEditorState& state = controller_->state();
        if (state.editing && state.cursor && state.cursor->system == grid_->system()) {
            const SolfaCursor& c = *state.cursor;
            const auto& rows = layout->rows();
            // Voice and verse must both match, since a voice's note row and lyric rows differ by
            // verse alone; a note cell has no verse and matches a row without one. A cursor past
            // the laid-out measures or beats matches nothing, which leaves the editor closed.
            for (std::size_t r = 0; r < rows.size(); ++r)
                if (rows[r].row.voice == c.voice && rows[r].row.verse == c.verse && c.measure < layout->measureCount()
                    && c.beat < layout->beatCount(c.measure)) {
                    cell = c;
                    rect = layout->bodyRect(int(r), c.measure, c.beat, grid_->width());
                    const SolfaTypography& type = layout->typography();
                    const bool lyric = c.verse.has_value();
                    // Lyric cells take their weight from the row, while note cells are bold if
                    // either the typography or the grid options ask for it. Notes are not italic
                    // here.
                    style = {{QStringLiteral("family"), solfaInstalledFamily(lyric ? type.lyricsFont : type.notesFont)},
                             {QStringLiteral("pixelSize"), lyric ? layout->sizes().lyrics : layout->sizes().notes},
                             {QStringLiteral("bold"), lyric ? rows[r].bold
                                                            : type.notesBold || layout->options().boldNotes},
                             {QStringLiteral("italic"), lyric && type.lyricsItalic}};
                    break;
                }
        }
    }
    // Compared before editorCell_ is overwritten. From key 0, opening beat 0 gives 1, moving to
    // beat 1 gives 2 and closing gives 3; a mere change of rectangle or style keeps the key.
    if (cell != editorCell_)
        ++editorKey_;
    editorCell_ = cell;
    editorRect_ = rect;
    editorStyle_ = style;
    measureCount_ = layout ? layout->measureCount() : 0;
    std::vector<SolfaMarkLabel> labels = layout ? solfaMarkLabels(*layout, grid_->width()) : std::vector<SolfaMarkLabel>();
    // Tooltips include the removal hint, so gaining or losing the controller counts as a change
    // even when the labels themselves are equal.
    const bool labelsChanged = labels != markLabels_ || labelsRemovable_ != (controller_ != nullptr);
    markLabels_ = std::move(labels);
    labelsRemovable_ = controller_ != nullptr;
    // Moves on each refresh, even if the rectangles came out equal. stripRect and stripLabel are
    // plain calls with no notification of their own, so a binding that also reads this number is
    // evaluated again.
    ++revision_;
    emit placesChanged();
    if (labelsChanged)
        emit markLabelsChanged();
}

} // namespace sorel::app

#include "moc_solfa_grid_overlay.cpp"
