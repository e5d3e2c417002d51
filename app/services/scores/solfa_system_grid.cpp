/*
 * Draws one system of a score as pictures of vertical columns, painted on worker threads and shown
 * as scene graph image nodes. Setters and controller notifications lead to `refresh`, which builds
 * a new layout only when its key differs; `repaint` then raises `version_`, `startColumns` queues
 * the outdated columns, and `updatePaintNode` turns finished pictures into textures. `painting_`
 * holds the pending pictures and `shown_` the version each node displays, so a column is painted
 * once per version. The playing cursor is a separate child placed by `placeCursor`, which leaves
 * the pictures alone.
 */
#include "app/services/scores/solfa_system_grid.h"

#include "app/services/scores/solfa_playing_cursor_item.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/scores/score_entry.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace sorel::app {

namespace {

// The clock of read-only grids, which have no controller: one for the whole program.
SolfaBeatClock& sharedClock()
{
    static SolfaBeatClock clock;
    return clock;
}

QThreadPool* pictureThreads = nullptr;

void endPictureThreads()
{
    // Deleting the pool waits for its running jobs, so no column is still being painted when the
    // application object goes away.
    delete pictureThreads;
    pictureThreads = nullptr;
}

// The threads grid pictures are painted on, apart from the program's other jobs. They are kept while the program
// runs, so the faces and glyphs each one has loaded stay loaded, and they end with the application object, while
// the fonts they use are still there.
QThreadPool* pictureThreadPool()
{
    if (!pictureThreads) {
        pictureThreads = new QThreadPool;
        // At most four threads, and at least one: 16 cores give 4, 2 cores give 2.
        pictureThreads->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
        pictureThreads->setExpiryTimeout(-1);
        qAddPostRoutine(&endPictureThreads);
    }
    return pictureThreads;
}

// One column of a grid's picture: `size` logical pixels from `left`, at `ratio` device pixels each. It is painted
// on a worker thread, so it takes the layout by value and the palette as a copy.
QImage paintColumn(std::shared_ptr<const SolfaGridLayout> layout, double width, SolfaGridPalette palette, double left,
    QSize size, qreal ratio)
{
    // The size in device pixels is rounded to whole numbers: 333 logical pixels at a ratio of 1.5
    // make 500, not 499.5.
    QImage picture(size * ratio, QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Scaled by the rounded size rather than by `ratio`, so the content fills the picture exactly:
    // 500 / 333 in the example above, slightly more than 1.5.
    painter.scale(picture.width() / qreal(size.width()), picture.height() / qreal(size.height()));
    // The grid is painted in its own coordinates and shifted, so all columns share one layout at
    // full width; the range passed below names the part this column needs.
    painter.translate(-left, 0);
    paintSolfaGrid(painter, *layout, width, palette, std::pair{left, left + size.width()});
    return picture;
}

} // namespace

SolfaSystemGrid::SolfaSystemGrid(QQuickItem* parent)
    : QQuickItem(parent)
    , cursor_(new SolfaPlayingCursorItem(this))
{
    // Without this flag the scene graph does not call `updatePaintNode`.
    setFlag(ItemHasContents);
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

void SolfaSystemGrid::setViewport(const QRectF& viewport)
{
    if (viewport == viewport_)
        return;
    // Both sets are taken before the viewport changes. Scrolling within the same columns then
    // costs nothing, while a column that was only kept and is now seen still asks for a frame,
    // because frames wait for seen columns only.
    const std::vector<int> kept = keptColumns();
    const std::vector<int> seen = columnsWithin(0);
    viewport_ = viewport;
    emit viewportChanged();
    if (keptColumns() != kept || columnsWithin(0) != seen) {
        startColumns();
        update();
    }
}

void SolfaSystemGrid::setDocument(std::shared_ptr<const SolfaDoc> doc, int revision, QStringList labels,
    std::optional<double> typicalNeed)
{
    doc_ = std::move(doc);
    revision_ = revision;
    labels_ = std::move(labels);
    typicalNeed_ = typicalNeed;
    // Here the revision alone does not identify the content, so the document's address stays part
    // of the key. After `setReadOnly` it is left out, and another copy with the same revision
    // reuses the layout.
    revisionNamesContent_ = false;
    refresh();
}

void SolfaSystemGrid::setReadOnly(ReadOnlyInputs inputs)
{
    // Compared before the fields are overwritten, and signalled after all of them are set, so
    // listeners see the complete new state and the whole batch costs one refresh.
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
    revisionNamesContent_ = true;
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
    // A controller takes precedence over a document that was set directly.
    if (controller_)
        return &controller_->doc();
    return doc_.get();
}

void SolfaSystemGrid::refresh()
{
    const SolfaDoc* doc = document();
    if (!doc) {
        // Repainting without a layout makes `updatePaintNode` delete the nodes, so the old grid
        // disappears.
        if (layout_) {
            layout_.reset();
            key_.reset();
            repaint();
        }
        cursor_->hide();
        return;
    }
    Key key;
    key.doc = revisionNamesContent_ && !controller_ ? nullptr : doc;
    key.system = system_;
    key.showLabels = showLabels_;
    key.boldNotes = boldNotes_;
    key.widths = widths_;
    key.palette = palette_;
    if (controller_) {
        const ScoreEditorState& state = controller_->state();
        key.revision = state.sheetRevision;
        key.systemRevision = state.systemRevision(system_);
        // An own zoom above zero wins; otherwise the editor's zoom applies, and 1 for a read-only
        // grid.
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
    // Many notifications change nothing this grid shows, and an equal key keeps both layout and
    // pictures. Anything new that affects the drawing must go into the key, or the grid will not
    // follow it.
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
        layout_ = std::make_shared<const SolfaGridLayout>(*doc, system_, std::move(options));
        key_ = std::move(key);
        // A new height paints the new layout (`geometryChange`); the same height paints it here.
        const int version = version_;
        setImplicitHeight(layout_->height());
        if (version_ == version)
            repaint();
    }
    // Done even when the key is unchanged, since a notification may concern only the played beat.
    placeCursor();
}

void SolfaSystemGrid::repaint()
{
    // Every picture shown or pending now counts as outdated, but the nodes keep their old textures
    // until new ones arrive.
    ++version_;
    startColumns();
    update();
}

std::vector<int> SolfaSystemGrid::columnsWithin(double margin) const
{
    const double w = width();
    if (w <= wholeWidth)
        return {0};
    double from = 0;
    double to = w;
    // An empty viewport means no limit, so all columns are returned. If `columnWidth` were 500, a
    // view from 600 to 1400 with no margin would start at int(600 / 500) = 1 and give columns 1
    // and 2, as column 3 starts at 1500.
    if (!viewport_.isEmpty()) {
        from = std::max(0.0, viewport_.left() - margin);
        to = std::min(w, viewport_.right() + margin);
    }
    std::vector<int> columns;
    for (int c = int(from / columnWidth); c * columnWidth < to; ++c)
        columns.push_back(c);
    return columns;
}

void SolfaSystemGrid::startColumns()
{
    // Painted only where it is seen: a row far from the view, or a hidden page, waits until it is shown.
    if (!layout_ || !isVisible() || !window() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const double w = width();
    const int h = int(std::lround(height()));
    const std::vector<int> seen = columnsWithin(0);
    for (const int c : keptColumns()) {
        // A column is skipped if its current version is already displayed or being painted, which
        // allows this method to be called repeatedly.
        const auto shown = shown_.find(c);
        const auto running = painting_.find(c);
        if ((shown != shown_.end() && shown->second == version_)
            || (running != painting_.end() && running->second.version == version_))
            continue;
        const double left = c * columnWidth;
        const double right = w <= wholeWidth ? w : std::min(w, left + columnWidth);
        // The edges are rounded, not the width, so neighbouring columns meet at the same pixel.
        // With `left` 1000 and `right` 1200.6 the width is 1201 - 1000 = 201.
        const QSize size(int(std::lround(right)) - int(std::lround(left)), h);
        if (size.isEmpty())
            continue;
        // The job gets its own reference to the layout, so `refresh` may replace `layout_` while
        // the old one is still being painted.
        QFuture<QImage> picture =
            QtConcurrent::run(pictureThreadPool(), &paintColumn, layout_, w, palette_, left, size, ratio);
        // Frames do not wait for a column out of view, so its completion has to request one. With
        // `this` as context the callback runs on the item's thread.
        if (std::find(seen.begin(), seen.end(), c) == seen.end())
            picture.then(this, [this](const QImage&) { update(); });
        // Replaces a pending picture of an older version; that job may still finish, but its
        // result is no longer looked at.
        painting_[c] = {version_, picture};
    }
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
    // The reported place may belong to another system or lie outside the current layout, so it is
    // checked before any cell is asked for.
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
    // After the last beat the target is beat 0 of the next measure: in a measure of 4 beats, `b` =
    // 3 leads to `m + 1`. The system's last measure has no next cell, so the box glides one cell
    // width to the right.
    const bool lastBeat = b + 1 >= layout_->beatCount(m);
    const int nextMeasure = lastBeat ? m + 1 : m;
    const QRectF to = nextMeasure < layout_->measureCount()
        ? layout_->cellOf(nextMeasure, lastBeat ? 0 : b + 1, w)
        : from.translated(from.width(), 0);
    // The clamp keeps the division valid and the beat between 0.25 and 2 seconds: tempo 120 gives
    // 0.5, and tempo 0 counts as 30.
    cursor_->show(*clock, {m, b}, from, to, layout_->lengthFactor(m, b), 60.0 / std::clamp(tempo, 30, 240));
}

void SolfaSystemGrid::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Columns are painted for a given size, so a resize outdates them all while a mere move does
    // not.
    if (newGeometry.size() != oldGeometry.size() && layout_)
        repaint();
    if (newGeometry.width() != oldGeometry.width())
        placeCursor();
}

void SolfaSystemGrid::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue) {
        // `startColumns` does nothing while the item is hidden, so the work skipped then is
        // started now.
        startColumns();
        update();
    } else if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        // Another window, or the same on a screen of another pixel ratio: every column is painted again.
        shown_.clear();
        if (layout_)
            repaint();
    }
}

QSGNode* SolfaSystemGrid::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // A scene graph made anew (the window hidden and shown again) asks for nodes it no longer has.
    if (!old)
        shown_.clear();
    if (!layout_ || width() <= 0 || height() <= 0) {
        delete old;
        shown_.clear();
        painting_.clear();
        return nullptr;
    }
    QSGNode* root = old ? old : new QSGNode;
    std::map<int, QSGImageNode*> nodes;
    for (QSGNode* child = root->firstChild(); child; child = child->nextSibling())
        nodes[int(std::lround(static_cast<QSGImageNode*>(child)->rect().left() / columnWidth))] =
            static_cast<QSGImageNode*>(child);
    const std::vector<int> wanted = keptColumns();
    const std::vector<int> seen = columnsWithin(0);
    for (auto it = nodes.begin(); it != nodes.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            root->removeChildNode(it->second);
            delete it->second;
            // Forgotten together with its node, otherwise the column would count as displayed and
            // stay blank when it comes back into range.
            shown_.erase(it->first);
            it = nodes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = painting_.begin(); it != painting_.end();)
        it = std::find(wanted.begin(), wanted.end(), it->first) == wanted.end() ? painting_.erase(it) : std::next(it);
    // Called again because `shown_` may have been cleared above, and so that wanted columns have a
    // job before the loop looks for them.
    startColumns();
    bool paintedAnew = false;
    for (const int c : wanted) {
        const auto running = painting_.find(c);
        // Columns without a new picture keep their node as it is, and so do unfinished ones out of
        // view.
        if (running == painting_.end()
            || (!running->second.picture.isFinished() && std::find(seen.begin(), seen.end(), c) == seen.end()))
            continue;
        // The frame waits for the columns on screen; one not started yet is painted here.
        const QImage picture = running->second.picture.result();
        // Read before the erase below invalidates the iterator.
        const int version = running->second.version;
        painting_.erase(running);
        // The column is not entered in `shown_`, so the next `startColumns` queues it again.
        if (picture.isNull())
            continue;
        QSGImageNode*& node = nodes[c];
        if (!node) {
            node = window()->createImageNode();
            // The node deletes the picture it replaces, and its own at the end.
            node->setOwnsTexture(true);
            root->appendChildNode(node);
        }
        node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
        node->setTexture(window()->createTextureFromImage(picture));
        const double left = std::lround(c * columnWidth);
        // The size comes from the real pixels, so each one maps to one device pixel: a 500 pixel
        // picture at 1.5 is 333.33 wide.
        node->setRect(QRectF(left, 0, picture.width() / window()->effectiveDevicePixelRatio(),
            picture.height() / window()->effectiveDevicePixelRatio()));
        shown_[c] = version;
        // Counts versions, not columns: three columns of one version arriving over two frames
        // raise `paintCount_` once and emit `painted` once.
        paintedAnew = paintedAnew || version != countedVersion_;
        countedVersion_ = version;
    }
    if (paintedAnew) {
        ++paintCount_;
        emit painted();
    }
    return root;
}

} // namespace sorel::app

#include "moc_solfa_system_grid.cpp"
