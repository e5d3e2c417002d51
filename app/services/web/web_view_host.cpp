#include "app/services/web/web_view_host.h"

namespace sorel::app {

namespace {
QPointer<WebViewHost>& mainHost()
{
    static QPointer<WebViewHost> host;
    return host;
}
} // namespace

WebViewHost::WebViewHost(QQuickItem* parent)
    : QQuickItem(parent)
{
    if (!mainHost())
        mainHost() = this;
}

WebViewHost::~WebViewHost()
{
    if (mainHost() == this)
        mainHost() = nullptr;
}

WebViewHost* WebViewHost::main()
{
    return mainHost();
}

int WebViewHost::add(QQuickItem* view)
{
    const int id = nextId_++;
    // Owned as well as drawn here: a view must not outlive the window and engine it was made in.
    view->setParent(this);
    view->setParentItem(this);
    view->setSize(size());
    views_.insert(id, view);
    return id;
}

void WebViewHost::remove(int id)
{
    views_.remove(id);
    lent_.remove(id);
}

QQuickItem* WebViewHost::lend(int id, QQuickItem* slot)
{
    QQuickItem* view = views_.value(id);
    if (!view || !slot)
        return nullptr;
    lent_.insert(id, slot);
    view->setParentItem(slot);
    view->setPosition({});
    view->setSize(slot->size());
    return view;
}

void WebViewHost::giveBack(int id)
{
    lent_.remove(id);
    QQuickItem* view = views_.value(id);
    // Out of its window, the host is going with the window: moving a focused view there now would tell a window
    // half destroyed that its focus moved. The view goes with the host.
    if (!view || !window())
        return;
    view->setParentItem(this);
    view->setPosition({});
    view->setSize(size());
    view->setEnabled(true);
}

QQuickItem* WebViewHost::view(int id) const
{
    return views_.value(id);
}

void WebViewHost::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    for (auto view = views_.cbegin(); view != views_.cend(); ++view)
        if (view.value() && !lent_.value(view.key()))
            view.value()->setSize(newGeometry.size());
}

void WebViewSource::setView(int id)
{
    QQuickItem* item = id > 0 && WebViewHost::main() ? WebViewHost::main()->view(id) : nullptr;
    if (id == view_ && item == item_)
        return;
    if (item_)
        disconnect(item_, &QObject::destroyed, this, &WebViewSource::itemChanged);
    view_ = id;
    item_ = item;
    // A view that goes leaves nothing to sample.
    if (item)
        connect(item, &QObject::destroyed, this, &WebViewSource::itemChanged);
    emit itemChanged();
}

} // namespace sorel::app

#include "moc_web_view_host.cpp"
