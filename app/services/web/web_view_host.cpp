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
}

QQuickItem* WebViewHost::view(int id) const
{
    return views_.value(id);
}

void WebViewHost::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    for (const QPointer<QQuickItem>& view : std::as_const(views_))
        if (view)
            view->setSize(newGeometry.size());
}

} // namespace sorel::app

#include "moc_web_view_host.cpp"
