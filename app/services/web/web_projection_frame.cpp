#include "app/services/web/web_projection_frame.h"

#include "app/services/web/web_engine_module.h"
#include "core/controllers/web/web_projection_mirror.h"
#include "core/json/variant_json.h"
#include "core/models/web/projected_web.h"

#include <QColor>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

namespace sorel::app {

namespace {

std::optional<ProjectedWeb> projectedOf(QVariant page)
{
    // A map handed on by a QML binding comes as a script value.
    if (page.metaType() == QMetaType::fromType<QJSValue>())
        page = page.value<QJSValue>().toVariant();
    if (page.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return ProjectedWeb::fromJson(jsonFromVariant(page));
}

} // namespace

WebProjectionFrame::WebProjectionFrame(QQuickItem* parent)
    : QQuickItem(parent)
{
}

WebProjectionFrame::~WebProjectionFrame()
{
    // The mirror disposes the view (and its item) before the item's children go.
    mirror_.reset();
}

void WebProjectionFrame::setPage(const QVariant& page)
{
    if (page == page_)
        return;
    page_ = page;
    emit pageChanged();
    std::optional<ProjectedWeb> projected = projectedOf(page);
    if (!projected) {
        mirror_.reset();
        view_ = nullptr;
        refresh();
        return;
    }
    if (mirror_) {
        mirror_->setPage(*projected);
        return;
    }
    mirror_ = std::make_unique<WebProjectionMirror>(std::move(*projected), makeTimerDelayedCall,
                                                    WebMirror::of(qmlEngine(this)));
    connect(mirror_.get(), &WebProjectionMirror::changed, this, &WebProjectionFrame::refresh);
    createLater();
    refresh();
}

bool WebProjectionFrame::showing() const
{
    return mirror_ && mirror_->view() && !mirror_->failed();
}

bool WebProjectionFrame::pointerShown() const
{
    return showing() && mirror_->pointerAt(height()).has_value();
}

QPointF WebProjectionFrame::pointer() const
{
    const std::optional<QPointF> at = mirror_ ? mirror_->pointerAt(height()) : std::nullopt;
    return at.value_or(QPointF());
}

void WebProjectionFrame::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (view_)
        view_->setSize(newGeometry.size());
    if (mirror_)
        mirror_->setViewWidth(newGeometry.width());
    if (newGeometry.size() != oldGeometry.size())
        emit changed();
}

void WebProjectionFrame::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange && data.window)
        createLater();
}

void WebProjectionFrame::createLater()
{
    if (creating_ || !mirror_ || mirror_->view() || !window())
        return;
    creating_ = true;
    // From the event loop: the page given while the view tree is still being built.
    QTimer::singleShot(0, this, [this] {
        creating_ = false;
        create();
    });
}

void WebProjectionFrame::create()
{
    if (!mirror_ || mirror_->view() || !window())
        return;
    const WebEngineModule* module = webEngineModule();
    QQuickItem* item = module ? module->tabViewItem(this, webDataFolder(), false) : nullptr;
    if (!item)
        return; // The layer stays black; the reason is in the journal.
    item->setSize(size());
    // The page is watched, not used: no pointer, no keys.
    item->setEnabled(false);
    item->setProperty("activeFocusOnPress", false);
    item->setProperty("backgroundColor", QColor(Qt::black));
    item->setSmooth(true);
    view_ = item;
    mirror_->attach(module->viewOver(item));
    mirror_->setViewWidth(width());
    refresh();
}

void WebProjectionFrame::refresh()
{
    if (mirror_ && mirror_->view())
        mirror_->view()->setVisible(showing());
    emit changed();
}

} // namespace sorel::app

#include "moc_web_projection_frame.cpp"
