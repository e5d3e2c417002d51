#include "app/services/web/web_page_slot.h"

#include "app/services/web/web_view_host.h"

namespace sorel::app {

WebPageSlot::WebPageSlot(QQuickItem* parent)
    : QQuickItem(parent)
{
    setClip(true);
}

WebPageSlot::~WebPageSlot()
{
    giveBack();
}

void WebPageSlot::giveBack()
{
    if (!shown_)
        return;
    shown_ = nullptr;
    if (WebViewHost* host = WebViewHost::main())
        host->giveBack(view_);
}

void WebPageSlot::take()
{
    WebViewHost* host = WebViewHost::main();
    shown_ = view_ != 0 && host && window() ? host->lend(view_, this) : nullptr;
    if (shown_)
        shown_->setEnabled(interactive_);
}

void WebPageSlot::setView(int id)
{
    if (id == view_ && (shown_ || id == 0))
        return;
    const bool wasShowing = showing();
    giveBack();
    view_ = id;
    take();
    emit viewChanged();
    if (wasShowing != showing())
        emit showingChanged();
}

void WebPageSlot::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange)
        return;
    const bool wasShowing = showing();
    if (data.window)
        take();
    else
        giveBack();
    if (wasShowing != showing())
        emit showingChanged();
}

void WebPageSlot::setInteractive(bool interactive)
{
    if (interactive == interactive_)
        return;
    interactive_ = interactive;
    if (shown_)
        shown_->setEnabled(interactive_);
    emit interactiveChanged();
}

void WebPageSlot::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (shown_)
        shown_->setSize(newGeometry.size());
}

} // namespace sorel::app

#include "moc_web_page_slot.cpp"
