#include "app/services/rendering/animation_rate.h"

namespace sorel::app {

void AnimationRate::setFps(int fps)
{
    if (fps == m_fps)
        return;
    m_fps = fps;
    emit rateChanged();
}

void AnimationRate::setFollowsPage(bool follows)
{
    if (follows == m_followsPage)
        return;
    m_followsPage = follows;
    emit rateChanged();
}

const AnimationRate* AnimationRate::nearest(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (const auto* rate = qobject_cast<const AnimationRate*>(at))
            return rate;
    }
    return nullptr;
}

std::optional<int> AnimationRate::of(const QQuickItem* item)
{
    const AnimationRate* rate = nearest(item);
    return rate && rate->fps() > 0 ? std::optional<int>(rate->fps()) : std::nullopt;
}

bool AnimationRate::followsPageOf(const QQuickItem* item)
{
    const AnimationRate* rate = nearest(item);
    return rate && rate->followsPage();
}

ItemFrameClock::ItemFrameClock(QQuickItem* item, FrameClock::Tick onTick, FrameClock::Source source)
    : QObject(item)
    , m_item(item)
    , m_clock(std::make_unique<FrameClock>(
          std::move(onTick), AnimationRate::followsPageOf(item), AnimationRate::of(item), std::move(source)))
{
    if (!m_clock->fps()) {
        connect(item, &QQuickItem::windowChanged, this, &ItemFrameClock::attachWindow);
        attachWindow(item->window());
    }
}

void ItemFrameClock::attachWindow(QQuickWindow* window)
{
    disconnect(m_frames);
    if (!window)
        return;
    // The frame is swapped on the render thread and reaches us queued: by then the window may be gone (its items,
    // which own this clock, outlive it until the engine deletes them) or the item may show in another window.
    m_frames = connect(window, &QQuickWindow::frameSwapped, this, [this, shown = QPointer<QQuickWindow>(window)] {
        if (!shown || !m_item || m_item->window() != shown || !m_clock->isActive())
            return;
        m_clock->frame();
        shown->update();
    }, Qt::QueuedConnection);
    if (m_clock->isActive())
        window->update();
}

void ItemFrameClock::start()
{
    m_clock->start();
    if (!m_clock->fps() && m_item && m_item->window())
        m_item->window()->update();
}

void ItemFrameClock::stop()
{
    m_clock->stop();
}

} // namespace sorel::app

#include "moc_animation_rate.cpp"
