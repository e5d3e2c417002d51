#include "app/services/ndi/ndi_remote_feed.h"

#include "app/services/ndi/ndi_feed_registry.h"
#include "app/services/ndi/ndi_receive_texture.h"
#include "core/models/ndi/ndi_reception.h"
#include "core/services/ndi/ndi_receive.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <cmath>
#include <memory>

namespace sorel::app {

namespace {

constexpr int statusPollMs = 1000;

// Owns the texture it shows; the previous one goes once the new one is set.
class FeedNode : public QSGSimpleTextureNode {
public:
    void show(QSGTexture* texture)
    {
        setTexture(texture);
        texture_.reset(texture);
    }

private:
    std::unique_ptr<QSGTexture> texture_;
};

} // namespace

NdiRemoteFeed::NdiRemoteFeed(QQuickItem* parent)
    : QQuickItem(parent)
    , aspect_(ndiPictureAspect(NdiReceive::process().status()))
{
    setFlag(ItemHasContents, true);
    timer_.setInterval(statusPollMs);
    connect(&timer_, &QTimer::timeout, this, &NdiRemoteFeed::tick);
}

NdiRemoteFeed::~NdiRemoteFeed()
{
    hide();
}

void NdiRemoteFeed::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        if (value.window)
            show();
        else
            hide();
    }
    QQuickItem::itemChange(change, value);
}

void NdiRemoteFeed::show()
{
    QQmlEngine* engine = qmlEngine(this);
    if (holding_ || !engine)
        return;
    holding_ = true;
    NdiReceiveTexture::Request request = NdiReceiveTexture::of(engine).acquire();
    request.then(this, [this](std::optional<int> id) {
        if (holding_ && id)
            take(id);
    });
    timer_.start();
}

void NdiRemoteFeed::hide()
{
    timer_.stop();
    if (!holding_)
        return;
    holding_ = false;
    if (QQmlEngine* engine = qmlEngine(this))
        NdiReceiveTexture::of(engine).release();
}

void NdiRemoteFeed::tick()
{
    QQmlEngine* engine = qmlEngine(this);
    if (!holding_ || !engine)
        return;
    const NdiReceiveStatus status = NdiReceive::process().status();
    const double aspect = ndiPictureAspect(status);
    if (std::abs(aspect - aspect_) > 0.001) {
        aspect_ = aspect;
        emit aspectChanged();
    }
    if (std::optional<NdiReceiveTexture::Request> request = NdiReceiveTexture::of(engine).refresh(status.fallbackCount)) {
        request->then(this, [this](std::optional<int> id) {
            if (holding_ && id && id != textureId_)
                take(id);
        });
    }
}

void NdiRemoteFeed::take(std::optional<int> id)
{
    textureId_ = id;
    disconnect(frames_);
    if (NdiFeedSource* source = id ? ndi_feeds::find(*id) : nullptr) {
        frames_ = connect(source, &NdiFeedSource::frameAvailable, this, [this] {
            fresh_ = true;
            update();
        });
    }
    fresh_ = true;
    emit textureChanged();
    update();
}

QSGNode* NdiRemoteFeed::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<FeedNode*>(old);
    NdiFeedSource* source = textureId_ ? ndi_feeds::find(*textureId_) : nullptr;
    if (!source || !window()) {
        delete node;
        return nullptr;
    }
    if (!node || fresh_) {
        const QImage picture = source->latest();
        if (picture.isNull()) {
            delete node;
            return nullptr;
        }
        if (!node) {
            node = new FeedNode();
            node->setFiltering(QSGTexture::Linear);
        }
        node->show(window()->createTextureFromImage(picture));
        fresh_ = false;
    }
    node->setRect(boundingRect());
    return node;
}

} // namespace sorel::app

#include "moc_ndi_remote_feed.cpp"
