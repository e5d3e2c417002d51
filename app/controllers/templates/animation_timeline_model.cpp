/*
 * Shows the elements of the edited template as timeline rows and turns pointer gestures on them
 * into edits. The editor holds the template, the selection and the playhead; its changed signal
 * runs refresh, which rebuilds the rows in pixels from milliseconds. A gesture goes through press,
 * drag and release, which share press_, and writes back through the editor. Playback takes the
 * same path: play starts it and each tick moves the editor's playhead, whose signal is passed on
 * to the views.
 */
#include "app/controllers/templates/animation_timeline_model.h"

#include "app/controllers/templates/template_editor_page_model.h"
#include "core/controllers/templates/template_editor.h"

#include <algorithm>
#include <cmath>

namespace sorel::app {

int TimelineRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TimelineRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& r = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole: return r.id;
    case LabelRole: return r.label;
    case HiddenRole: return r.hidden;
    case SelectedRole: return r.selected;
    case BarShownRole: return r.barShown;
    case BarXRole: return r.barX;
    case BarWidthRole: return r.barWidth;
    case BarLabelRole: return r.barLabel;
    case BandShownRole: return r.bandShown;
    case BandXRole: return r.bandX;
    case KeysRole: return r.keys;
    default: return {};
    }
}

QHash<int, QByteArray> TimelineRowsModel::roleNames() const
{
    return {{IdRole, "elementId"}, {LabelRole, "label"}, {HiddenRole, "hidden"}, {SelectedRole, "selected"},
            {BarShownRole, "barShown"}, {BarXRole, "barX"}, {BarWidthRole, "barWidth"},
            {BarLabelRole, "barLabel"}, {BandShownRole, "bandShown"}, {BandXRole, "bandX"}, {KeysRole, "keys"}};
}

void TimelineRowsModel::setRows(std::vector<Row> rows)
{
    // Rows with the same ids in the same order are updated in place, so views keep their items; an
    // added, removed or moved element resets the whole model.
    const bool same = rows.size() == rows_.size()
        && std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) { return a.id == b.id; });
    if (!same) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i])
            continue;
        rows_[i] = std::move(rows[i]);
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at);
    }
}

AnimationTimelineModel::AnimationTimelineModel(TemplateEditorPageModel* editorPage, QObject* parent)
    : QObject(parent)
    , editorPage_(editorPage)
{
    connect(&editorPage->editor(), &TemplateEditor::changed, this, &AnimationTimelineModel::refresh);
    connect(&editorPage->editor(), &TemplateEditor::playheadChanged, this, &AnimationTimelineModel::playheadChanged);
    refresh();
}

AnimationTimelineModel::~AnimationTimelineModel()
{
    stop();
}

double AnimationTimelineModel::pxPerMs() const
{
    // With a 600 px track and 6000 ms this is 0.1 px per ms, so a 500 ms delay starts its bar at
    // 50 px.
    return trackWidth_ / totalMs_;
}

QVariant AnimationTimelineModel::playheadX() const
{
    if (!editorPage_ || !editorPage_->editor().playhead())
        return {};
    return *editorPage_->editor().playhead() * pxPerMs();
}

QString AnimationTimelineModel::readout() const
{
    if (!editorPage_ || !editorPage_->editor().playhead())
        return QStringLiteral("—");
    return QString::number(*editorPage_->editor().playhead() / 1000, 'f', 2) + QStringLiteral(" s");
}

void AnimationTimelineModel::refresh()
{
    if (!editorPage_)
        return;
    TemplateEditor& editor = editorPage_->editor();
    const std::optional<SlideTemplate>& working = editor.workingCopy();
    // Playback belongs to the template it started on; it stops if that one is closed or replaced
    // by another.
    if (playback_.running && (!working || working->id != playingId_))
        stop();
    const int total = working ? timelineLengthMs(*working) : 6000;
    const bool rescaled = total != totalMs_;
    // Stored before pxPerMs is read, as the scale depends on it.
    totalMs_ = total;
    const double scale = pxPerMs();
    std::vector<TimelineRowsModel::Row> rows;
    if (working) {
        // Reverse order puts the last element of the template in the top row.
        for (auto it = working->elements.rbegin(); it != working->elements.rend(); ++it) {
            const TemplateElement& e = *it;
            TimelineRowsModel::Row row;
            row.id = e.id;
            row.label = e.label();
            row.hidden = e.hidden;
            row.selected = editor.selected() && *editor.selected() == e.id;
            row.barShown = e.enter.kind != MotionKind::none;
            row.barX = e.enter.delayMs * scale;
            row.barWidth = std::max(timeline_geometry::minBarWidth, e.enter.durationMs * scale);
            row.barLabel = label(e.enter.kind);
            row.bandShown = e.endless();
            // The band starts where the entrance ends, or at 0 when there is no entrance.
            row.bandX = row.barShown ? e.enter.endMs() * scale : 0;
            for (const MotionKey& k : e.keys)
                row.keys.append(QVariantMap{{QStringLiteral("x"), k.atMs * scale}});
            rows.push_back(std::move(row));
        }
    }
    rows_.setRows(std::move(rows));
    if (rescaled)
        emit changed();
}

void AnimationTimelineModel::setBodyWidth(double width)
{
    const double track = std::max(timeline_geometry::minTrackWidth, width - timeline_geometry::trackInset);
    if (track == trackWidth_)
        return;
    trackWidth_ = track;
    // Rows hold pixel positions, so a new width means building them again before the views are
    // told.
    refresh();
    emit changed();
    emit playheadChanged();
}

void AnimationTimelineModel::setPlayhead(std::optional<double> ms)
{
    if (editorPage_)
        editorPage_->editor().setPlayhead(ms);
}

void AnimationTimelineModel::play()
{
    if (!editorPage_ || !editorPage_->editor().workingCopy())
        return;
    playback_.toggle(editorPage_->editor().playhead(), totalMs_);
    if (playback_.running) {
        playingId_ = editorPage_->editor().workingCopy()->id;
        setPlayhead(playback_.startMs);
    }
    emit playingChanged();
}

void AnimationTimelineModel::tick(double elapsedMs)
{
    if (!playback_.running)
        return;
    setPlayhead(playback_.tick(elapsedMs, totalMs_));
    // The tick may end the playback itself, which is why running is tested again.
    if (!playback_.running)
        emit playingChanged();
}

void AnimationTimelineModel::stop()
{
    if (!playback_.running)
        return;
    playback_.running = false;
    emit playingChanged();
}

void AnimationTimelineModel::back()
{
    stop();
    setPlayhead(std::nullopt);
}

void AnimationTimelineModel::seek(double x)
{
    setPlayhead(timelineMs(x, pxPerMs(), totalMs_));
}

const TemplateElement* AnimationTimelineModel::elementAt(int row) const
{
    if (!editorPage_ || row < 0 || row >= int(rows_.rows().size()))
        return nullptr;
    return editorPage_->editor().byId(rows_.rows()[std::size_t(row)].id);
}

void AnimationTimelineModel::press(int row, double x, double y)
{
    // Cleared first, so a press outside the rows cannot leave the previous one active.
    press_.reset();
    const TemplateElement* e = elementAt(row);
    if (!e)
        return;
    press_ = Press{e->id, *e, TrackDrag::from(*e, trackHit(*e, x, y, pxPerMs())), x, false};
}

void AnimationTimelineModel::drag(double x)
{
    if (!press_ || !editorPage_ || press_->drag.part == TrackPart::row)
        return;
    TemplateEditor& editor = editorPage_->editor();
    // The shift is counted from the press point, not from the last move, so rounding errors do not
    // add up. At 0.1 px per ms, 12 px to the right give 120 ms.
    const int delta = int(std::lround((x - press_->x) / pxPerMs()));
    // A shift that rounds to 0 ms is not yet a drag, but once one has begun 0 is applied too, so
    // the pointer can return to where it started.
    if (!press_->moved && delta == 0)
        return;
    if (!press_->moved) {
        press_->moved = true;
        // Opened once per drag; release closes it.
        editor.beginGesture();
    }
    // The editor's current element is the base of the step, with the copy from the press as
    // fallback if it is no longer found.
    const TemplateElement* latest = editor.byId(press_->elementId);
    editor.editElement(press_->drag.step(latest ? *latest : press_->start, delta), false);
}

void AnimationTimelineModel::release()
{
    if (!press_ || !editorPage_)
        return;
    const Press done = std::move(*press_);
    press_.reset();
    TemplateEditor& editor = editorPage_->editor();
    if (done.moved) {
        editor.endGesture();
        return;
    }
    // A press without movement is a click: it selects the element, and on a key it also moves the
    // playhead to drag.startMs.
    select(done.elementId);
    if (done.drag.part == TrackPart::key && done.drag.keyIndex >= 0)
        setPlayhead(done.drag.startMs);
}

void AnimationTimelineModel::select(const QString& id)
{
    if (!editorPage_ || !editorPage_->editor().byId(id))
        return;
    TemplateEditor& editor = editorPage_->editor();
    editor.setSelected(id);
    editor.setTab(2);
}

int AnimationTimelineModel::cursorAt(int row, double x, double y) const
{
    const TemplateElement* e = elementAt(row);
    if (!e)
        return Qt::ArrowCursor;
    // The same hit test as in press, so the cursor shows what a press at this point would take
    // hold of.
    switch (trackHit(*e, x, y, pxPerMs()).part) {
    case TrackPart::edge: return Qt::SplitHCursor;
    case TrackPart::bar:
    case TrackPart::key: return Qt::SizeHorCursor;
    case TrackPart::row: return Qt::ArrowCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace sorel::app
