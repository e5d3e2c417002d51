/*
 * Shows spectrum levels that a SpectrumMotion computes, and runs a frame clock while that motion
 * needs it. The setters for clock, demo and still go through applyInputs, where the motion answers
 * whether to start the clock, stop it on a still picture or leave it alone. Before
 * componentComplete they store and signal but start nothing. Spectrum files arrive asynchronously
 * from a cache shared per QML engine, and each tick that changes the levels asks for a repaint.
 */
#include "app/services/rendering/spectrum_box_item.h"

#include "app/services/rendering/animation_rate.h"
#include "core/models/spectrum/spectrum_styles.h"
#include "core/services/spectrum/spectrum_cache.h"

#include <QDateTime>
#include <QPainter>
#include <QQmlEngine>

namespace sorel::app {

SpectrumBoxItem::SpectrumBoxItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    const SpectrumPalette& gold = spectrumPalettes().front();
    paint_.colors = {QColor::fromRgba(gold.colors[0]), QColor::fromRgba(gold.colors[1])};
    setAntialiasing(true);
}

SpectrumBoxItem::~SpectrumBoxItem() = default;

void SpectrumBoxItem::setStyle(const QString& style)
{
    if (style == paint_.style)
        return;
    paint_.style = style;
    emit styleChanged();
    update();
}

QVariantList SpectrumBoxItem::colors() const
{
    QVariantList out;
    for (const QColor& c : paint_.colors)
        out << c;
    return out;
}

void SpectrumBoxItem::setColors(const QVariantList& colors)
{
    QList<QColor> list;
    for (const QVariant& c : colors)
        if (const QColor color = c.value<QColor>(); color.isValid())
            list << color;
    // A list without a valid colour leaves the palette alone, so paint_.colors is never empty.
    if (list.isEmpty() || list == paint_.colors)
        return;
    paint_.colors = list;
    emit styleChanged();
    update();
}

QVariant SpectrumBoxItem::clock() const
{
    return inputs_.clock ? QVariant::fromValue(*inputs_.clock) : QVariant();
}

void SpectrumBoxItem::setClock(const QVariant& clock)
{
    std::optional<AudioClock> value;
    // The type must be exactly AudioClock; null or anything else means no clock.
    if (clock.metaType() == QMetaType::fromType<AudioClock>())
        value = clock.value<AudioClock>();
    if (value == inputs_.clock)
        return;
    inputs_.clock = value;
    applyInputs();
}

void SpectrumBoxItem::setDemo(bool demo)
{
    if (demo == inputs_.demo)
        return;
    inputs_.demo = demo;
    applyInputs();
}

void SpectrumBoxItem::setStill(bool still)
{
    if (still == inputs_.still)
        return;
    inputs_.still = still;
    applyInputs();
}

bool SpectrumBoxItem::running() const
{
    return clock_ && clock_->clock().isActive();
}

SpectrumCache& SpectrumBoxItem::cacheFor(const QQuickItem* item)
{
    QQmlEngine* engine = qmlEngine(item);
    if (!engine) {
        // Items that belong to no QML engine share one cache for the whole process.
        static SpectrumCache outsideEngines;
        return outsideEngines;
    }
    if (auto* cache = engine->findChild<SpectrumCache*>(QString(), Qt::FindDirectChildrenOnly))
        return *cache;
    // The engine owns the cache as its child, so the next box finds it above and it is deleted
    // with the engine.
    return *new SpectrumCache(SpectrumCache::defaultCapacity, engine);
}

void SpectrumBoxItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // A non-null clock_ also marks the item as complete for applyInputs and running.
    clock_ = new ItemFrameClock(this, [this](std::chrono::microseconds elapsed) { tick(elapsed); });
    // The returned change is ignored because initialChange decides the first state below.
    motion_.setInputs(inputs_, false);
    load();
    apply(motion_.initialChange());
}

void SpectrumBoxItem::applyInputs()
{
    emit inputsChanged();
    if (!clock_)
        return;
    const QString path = inputs_.clock ? inputs_.clock->spectrum : QString();
    const SpectrumMotion::ClockChange change = motion_.setInputs(inputs_, running());
    // A clock that differs in anything but its file keeps the current load. The change was
    // computed before loading but is applied after it.
    if (path != path_)
        load();
    apply(change);
}

void SpectrumBoxItem::load()
{
    loading_.reset();
    path_ = inputs_.clock ? inputs_.clock->spectrum : QString();
    const bool had = motion_.hasSpectrum();
    if (path_.isEmpty()) {
        motion_.setSpectrum(std::nullopt);
        if (had)
            emit spectrumLoadedChanged();
        return;
    }
    // A watcher of our own: the cache's future is shared with the other boxes of the window. It goes with this
    // box or with the next path, so a result for a replaced path is dropped.
    loading_ = std::make_unique<QFutureWatcher<std::optional<Spectrum>>>();
    QFutureWatcher<std::optional<Spectrum>>* watcher = loading_.get();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const bool hadOne = motion_.hasSpectrum();
        motion_.setSpectrum(watcher->result());
        // Signals every successful load, even when one spectrum replaces another, and the loss of
        // one; a failed load with nothing loaded before stays silent.
        if (hadOne != motion_.hasSpectrum() || motion_.hasSpectrum())
            emit spectrumLoadedChanged();
    });
    // Set after connecting, so that a future already finished in the cache still delivers its
    // signal.
    watcher->setFuture(cacheFor(this).load(path_));
}

void SpectrumBoxItem::tick(std::chrono::microseconds elapsed)
{
    if (!motion_.tick(elapsed, QDateTime::currentMSecsSinceEpoch()))
        return;
    update();
    emit stepped();
    // Checked after the repaint request, so the last levels are drawn before the clock stops.
    if (!motion_.keepsRunning())
        stopClock();
}

void SpectrumBoxItem::apply(SpectrumMotion::ClockChange change)
{
    switch (change) {
    case SpectrumMotion::ClockChange::start:
        // The motion is reset before the clock starts, so the first tick already works from the
        // restarted state.
        motion_.restart();
        startClock();
        break;
    case SpectrumMotion::ClockChange::stopAndShowStill:
        stopClock();
        motion_.showStill();
        update();
        emit stepped();
        break;
    case SpectrumMotion::ClockChange::none:
        break;
    }
}

void SpectrumBoxItem::startClock()
{
    clock_->start();
    // start can be requested while the clock runs; wasRunning_ limits runningChanged to real
    // changes.
    if (!wasRunning_) {
        wasRunning_ = true;
        emit runningChanged();
    }
}

void SpectrumBoxItem::stopClock()
{
    clock_->stop();
    if (wasRunning_) {
        wasRunning_ = false;
        emit runningChanged();
    }
}

void SpectrumBoxItem::paint(QPainter* painter)
{
    // Painting reads the levels without advancing them, so an extra repaint does not move the
    // animation.
    paintSpectrum(*painter, size(), paint_, motion_.levels());
}

} // namespace sorel::app

#include "moc_spectrum_box_item.cpp"
