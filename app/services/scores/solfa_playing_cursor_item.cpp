/*
 * Moves a translucent rounded box from the cell of the played beat towards the next cell. `show`
 * hands the beat to the motion object and starts the frame timer; each tick asks that object how
 * far the glide has come and sets the item's position and size. The timer stops on arrival or on
 * `hide`, so a resting cursor costs no frames.
 */
#include "app/services/scores/solfa_playing_cursor_item.h"

#include "core/models/solfa/solfa_grid_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace sorel::app {

namespace {

constexpr int frameMs = 16;

} // namespace

SolfaPlayingCursorItem::SolfaPlayingCursorItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , fill_(SolfaGridPalette{}.cursor)
{
    setAntialiasing(true);
    setZ(-1);
    setVisible(false);
    setAcceptedMouseButtons(Qt::NoButton);
    frames_.setInterval(frameMs);
    connect(&frames_, &QTimer::timeout, this, &SolfaPlayingCursorItem::step);
}

void SolfaPlayingCursorItem::show(SolfaBeatClock& clock, SolfaCursorBeat beat, QRectF from, QRectF to, double factor,
    double beatSeconds)
{
    // Borrowed, not owned: the clock has to outlive the motion shown on it.
    clock_ = &clock;
    from_ = from;
    to_ = to;
    motion_.show(clock, beat, factor, beatSeconds);
    setVisible(true);
    // Places the box at once, so it does not appear at its old position until the first tick.
    step();
    frames_.start();
}

void SolfaPlayingCursorItem::hide()
{
    motion_.hide();
    frames_.stop();
    setVisible(false);
}

void SolfaPlayingCursorItem::setFill(const QColor& fill)
{
    if (fill == fill_)
        return;
    fill_ = fill;
    update();
}

void SolfaPlayingCursorItem::step()
{
    if (!clock_ || !motion_.visible())
        return;
    // Read once, so the box and the arrival test below use the same instant.
    const std::int64_t now = clock_->now();
    const QRectF box = solfaCursorBox(from_, to_, motion_.glide(now));
    setPosition(box.topLeft());
    setSize(box.size());
    // Arrived: nothing moves until the next beat is reported.
    if (motion_.move(now) >= 1)
        frames_.stop();
}

void SolfaPlayingCursorItem::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setOpacity(0.75);
    painter->setBrush(fill_);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), 4, 4);
}

} // namespace sorel::app

#include "moc_solfa_playing_cursor_item.cpp"
