#include "app/services/rendering/glass_backdrop_item.h"

#include "app/services/media/background_support.h"
#include "app/services/rendering/liquid_glass_item.h"
#include "core/services/media/background_painter.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>
#include <utility>

namespace sorel::app {

namespace {

// One cache per window engine, a child of the engine found by its name.
class BackdropCacheHolder : public QObject {
public:
    static constexpr const char* name = "glassBackdropCache";
    explicit BackdropCacheHolder(QObject* engine)
        : QObject(engine)
    {
        setObjectName(QLatin1String(name));
    }
    GlassBackdropCache cache;
};

} // namespace

GlassBackdropPicture::GlassBackdropPicture(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    // Never drawn on screen: the panes' grabs draw it into their own textures.
    setVisible(false);
}

void GlassBackdropPicture::setImage(const QImage& image)
{
    image_ = image;
    imageChanged_ = true;
    update();
}

QSGNode* GlassBackdropPicture::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    auto* picture = static_cast<QSGImageNode*>(node);
    if (image_.isNull() || !window()) {
        delete picture;
        return nullptr;
    }
    if (!picture) {
        picture = window()->createImageNode();
        picture->setOwnsTexture(true);
        picture->setFiltering(QSGTexture::Linear);
        imageChanged_ = true;
    }
    if (imageChanged_) {
        picture->setTexture(window()->createTextureFromImage(image_));
        imageChanged_ = false;
    }
    picture->setRect(QRectF(0, 0, width(), height()));
    return picture;
}

GlassBackdropItem::GlassBackdropItem(QQuickItem* parent)
    : QQuickItem(parent)
    , picture_(new GlassBackdropPicture(this))
    , captures_(new GlassCaptures(this))
{
    picture_->setZ(-1);
}

GlassBackdropCache& GlassBackdropItem::cacheFor(const QQuickItem* item)
{
    QQmlEngine* engine = qmlEngine(item);
    if (!engine) {
        static GlassBackdropCache outsideEngines;
        return outsideEngines;
    }
    if (auto* holder = engine->findChild<QObject*>(QLatin1String(BackdropCacheHolder::name), Qt::FindDirectChildrenOnly))
        return static_cast<BackdropCacheHolder*>(holder)->cache;
    return (new BackdropCacheHolder(engine))->cache;
}

void GlassBackdropItem::setBackdropId(const QVariant& id)
{
    if (id == backdropId_)
        return;
    backdropId_ = id;
    emit inputsChanged();
    scheduleLoad();
}

void GlassBackdropItem::setAspect(double aspect)
{
    if (aspect == aspect_)
        return;
    aspect_ = aspect;
    emit inputsChanged();
    scheduleLoad();
}

void GlassBackdropItem::setSettings(const QVariant& settings)
{
    if (settings == settings_)
        return;
    settings_ = settings;
    emit inputsChanged();
    scheduleLoad();
}

void GlassBackdropItem::setPictured(QQuickItem* item)
{
    if (item == pictured_)
        return;
    pictured_ = item;
    emit inputsChanged();
}

GlassBackdropItem::~GlassBackdropItem()
{
    // The panes below go after the box: they must not count themselves out of it then.
    for (LiquidGlassItem* pane : std::exchange(panes_, {}))
        pane->forgetGlassBox();
}

void GlassBackdropItem::holdPane(LiquidGlassItem* pane)
{
    const bool held = holdsGlass();
    panes_.insert(pane);
    if (held != holdsGlass())
        emit holdsGlassChanged();
}

void GlassBackdropItem::panesLookAgain()
{
    // Once for all the layers posed together (each layer's clock ticks after the same frame), still before the
    // next frame: posted events are handled before the window's update request. A box without panes has none to ask.
    if (lookPending_ || panes_.isEmpty())
        return;
    lookPending_ = true;
    QMetaObject::invokeMethod(this, &GlassBackdropItem::lookAgain, Qt::QueuedConnection);
}

void GlassBackdropItem::lookAgain()
{
    lookPending_ = false;
    // A pane may leave while the others look.
    const QSet<LiquidGlassItem*> panes = panes_;
    for (LiquidGlassItem* pane : panes)
        if (panes_.contains(pane) && pane->live())
            pane->refreshMoved();
}

GlassBackdropItem* GlassBackdropItem::above(const QQuickItem* item)
{
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (auto* box = qobject_cast<GlassBackdropItem*>(p))
            return box;
    return nullptr;
}

void GlassBackdropItem::releasePane(LiquidGlassItem* pane)
{
    const bool held = holdsGlass();
    panes_.remove(pane);
    captures_->want(pane, {});
    if (held != holdsGlass())
        emit holdsGlassChanged();
}

void GlassBackdropItem::setPainter(GlassBackdropPainter painter)
{
    painter_ = std::move(painter);
}

std::optional<QString> GlassBackdropItem::idValue() const
{
    if (backdropId_.typeId() != QMetaType::QString || backdropId_.toString().isEmpty())
        return std::nullopt;
    return backdropId_.toString();
}

void GlassBackdropItem::componentComplete()
{
    QQuickItem::componentComplete();
    loader_ = new GlassBackdropLoader(cacheFor(this), this);
    connect(loader_, &GlassBackdropLoader::imageChanged, this, [this] {
        picture_->setImage(loader_->image());
        emit pictureChanged();
    });
    load();
}

void GlassBackdropItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    picture_->setSize(newGeometry.size());
}

void GlassBackdropItem::scheduleLoad()
{
    // The identity, the aspect and the settings change together in one rebuild: load once they all have.
    if (!loader_ || loadPending_)
        return;
    loadPending_ = true;
    QMetaObject::invokeMethod(this, &GlassBackdropItem::load, Qt::QueuedConnection);
}

void GlassBackdropItem::load()
{
    loadPending_ = false;
    if (!loader_)
        return;
    GlassBackdropPainter paint = painter_;
    if (!paint) {
        // The identity names the background; the settings at the time of the first ask paint it.
        const ProjectionSettings settings = backgroundSettingsOf(settings_);
        paint = [settings](QSize size) { return paintBackground(settings, size); };
    }
    // A box not yet laid out has no aspect: it loads once it has one.
    if (!std::isfinite(aspect_) || aspect_ <= 0)
        return;
    loader_->load(idValue(), aspect_, paint);
}

} // namespace sorel::app

#include "moc_glass_backdrop_item.cpp"
