// The playing cursor over a sol-fa grid: a soft box, its own small item behind the grid's cells, that rests on the
// played beat and glides to the next one (`SolfaPlayingCursor`). It moves between the player's beat notifications
// from the shared beat clock's estimate, on a frame timer, and snaps to each notified beat; moving it never
// repaints the grid.
#pragma once

#include "core/models/solfa/solfa_playing_cursor.h"

#include <QQuickPaintedItem>
#include <QColor>
#include <QRectF>
#include <QTimer>

namespace sorel::app {

class SolfaPlayingCursorItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit SolfaPlayingCursorItem(QQuickItem* parent = nullptr);

    // Shows `beat`, its cell `from` and the next cell `to` (grid coordinates) on `clock`; the same beat again only
    // moves the rectangles (a new width).
    void show(SolfaBeatClock& clock, SolfaCursorBeat beat, QRectF from, QRectF to, double factor, double beatSeconds);
    void hide();
    void setFill(const QColor& fill);
    // Places the box for the clock's time now; the frame timer calls it while the cursor moves.
    void step();

    const SolfaPlayingCursor& motion() const { return motion_; }
    QRectF box() const { return QRectF(position(), size()); }

    void paint(QPainter* painter) override;

private:
    SolfaBeatClock* clock_ = nullptr;
    SolfaPlayingCursor motion_;
    QRectF from_;
    QRectF to_;
    QColor fill_;
    QTimer frames_;
};

} // namespace sorel::app
