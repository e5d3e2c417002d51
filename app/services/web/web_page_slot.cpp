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

void WebPageSlot::setView(int id)
{
    if (id == view_ && (shown_ || id == 0))
        return;
    const bool wasShowing = showing();
    giveBack();
    view_ = id;
    WebViewHost* host = WebViewHost::main();
    shown_ = id != 0 && host ? host->lend(id, this) : nullptr;
    if (shown_)
        shown_->setEnabled(interactive_);
    emit viewChanged();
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
