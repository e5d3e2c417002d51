/*
 * Shows the received NDI picture as a scene-graph item. Entering a window takes a hold on the
 * engine's texture and starts a status timer; leaving it gives the hold back. The id that arrives
 * leads through the registry to a source, whose frameAvailable signal sets `fresh_` and asks for a
 * repaint, and updatePaintNode() then passes the latest picture to the node for upload. The timer
 * follows the aspect ratio and asks for a new id after a GPU fallback.
 */
#include "app/services/ndi/ndi_remote_feed.h"

#include "app/services/ndi/ndi_feed_registry.h"
#include "app/services/ndi/ndi_receive_texture.h"
#include "core/models/ndi/ndi_reception.h"
#include "core/services/ndi/ndi_receive.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QtGui/private/qrhi_p.h>

#include <cmath>

namespace sorel::app {

namespace {

constexpr int statusPollMs = 1000;

// The one texture a feed's pictures go into: each new picture is uploaded over the last one (a new GPU texture
// only when the size changes), on the render thread when the scene graph prepares the node's material.
class FeedTexture : public QSGTexture {
public:
    ~FeedTexture() override
    {
        // deleteLater() rather than delete: a frame still in flight may be using the texture.
        if (texture_)
            texture_->deleteLater();
    }

    // The picture the next frame uploads (on the render thread, the user-interface thread waiting).
    void setPicture(QImage picture)
    {
        // Both accepted formats store their bytes as R, G, B, A, which is what the RGBA8 texture
        // takes; other formats are converted first.
        if (picture.format() != QImage::Format_RGBA8888_Premultiplied && picture.format() != QImage::Format_RGBX8888)
            picture.convertTo(QImage::Format_RGBA8888_Premultiplied);
        // Kept apart from the picture, which is dropped after the upload while the size is still
        // asked for.
        size_ = picture.size();
        picture_ = std::move(picture);
    }

    qint64 comparisonKey() const override { return qint64(quintptr(this)); }
    QRhiTexture* rhiTexture() const override { return texture_; }
    QSize textureSize() const override { return size_; }
    // The runner's frames are opaque.
    bool hasAlphaChannel() const override { return false; }
    bool hasMipmaps() const override { return false; }

    void commitTextureOperations(QRhi* rhi, QRhiResourceUpdateBatch* updates) override
    {
        // No picture waiting means the texture already holds the current one.
        if (picture_.isNull())
            return;
        if (!texture_ || texture_->pixelSize() != picture_.size()) {
            if (texture_)
                texture_->deleteLater();
            texture_ = rhi->newTexture(QRhiTexture::RGBA8, picture_.size());
            // On failure the picture is dropped and the texture is null again, so the next picture
            // starts with a new attempt.
            if (!texture_->create()) {
                delete texture_;
                texture_ = nullptr;
                picture_ = QImage();
                return;
            }
        }
        // The upload keeps its own reference to the pixels until the frame has used them.
        updates->uploadTexture(texture_, picture_);
        // Marks the picture as uploaded, so that later calls return early.
        picture_ = QImage();
    }

private:
    QRhiTexture* texture_ = nullptr;
    QImage picture_;
    QSize size_;
};

// Owns its texture.
class FeedNode : public QSGSimpleTextureNode {
public:
    FeedNode()
    {
        // The texture is a member, so its address stays the same for the node's whole life; the
        // base class does not take ownership unless told to.
        setTexture(&texture_);
    }
    void show(QImage picture)
    {
        texture_.setPicture(std::move(picture));
        // The texture pointer does not change with a new picture, so the scene graph has to be
        // told to prepare the material again.
        markDirty(DirtyMaterial);
    }
    QSize pictureSize() const { return texture_.textureSize(); }

private:
    FeedTexture texture_;
};

// Drawn at its own size on whole device pixels, each of the picture's pixels covers one of the screen's: nearest
// filtering then gives exactly what linear filtering does, at a fraction of its cost for a software renderer.
bool pixelForPixel(const QQuickItem& item, QSize picture)
{
    const qreal ratio = item.window()->effectiveDevicePixelRatio();
    const QRectF box = item.mapRectToScene(item.boundingRect());
    const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 0.01; };
    return near(box.width() * ratio, picture.width()) && near(box.height() * ratio, picture.height())
        && near(box.x() * ratio, std::round(box.x() * ratio)) && near(box.y() * ratio, std::round(box.y() * ratio));
}

} // namespace

NdiRemoteFeed::NdiRemoteFeed(QQuickItem* parent)
    : QQuickItem(parent)
    , aspect_(ndiPictureAspect(NdiReceive::process().status()))
{
    // Without this flag the scene graph does not call updatePaintNode().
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

// `holding_` pairs each acquire() with one release(), however often the scene change is reported.
void NdiRemoteFeed::show()
{
    QQmlEngine* engine = qmlEngine(this);
    if (holding_ || !engine)
        return;
    holding_ = true;
    NdiReceiveTexture::Request request = NdiReceiveTexture::of(engine).acquire();
    // With `this` as context the continuation runs on the item's thread and not after its
    // destruction. The item may have left the window before the answer came, hence the check of
    // `holding_`.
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
    // The tolerance keeps rounding noise from emitting a change and triggering a new layout.
    if (std::abs(aspect - aspect_) > 0.001) {
        aspect_ = aspect;
        emit aspectChanged();
    }
    // While the fallback count stands still this gives the stored request again, whose id equals
    // `textureId_` and is passed over below.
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
    // Pictures of the former source must no longer mark this item as fresh.
    disconnect(frames_);
    NdiFeedSource* source = id ? ndi_feeds::find(*id) : nullptr;
    if (source) {
        frames_ = connect(source, &NdiFeedSource::frameAvailable, this, [this] {
            fresh_ = true;
            setShowing(true);
            update();
        });
    }
    // A source that already has a picture shows at once; otherwise the item waits for the first
    // frameAvailable.
    setShowing(source && !source->latest().isNull());
    fresh_ = true;
    emit textureChanged();
    update();
}

void NdiRemoteFeed::setShowing(bool showing)
{
    if (showing == showing_)
        return;
    showing_ = showing;
    emit showingChanged();
}

// Runs on the render thread while the user-interface thread is blocked, so item members can be
// read here. The old node is reused, or deleted when there is nothing to draw.
QSGNode* NdiRemoteFeed::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<FeedNode*>(old);
    NdiFeedSource* source = textureId_ ? ndi_feeds::find(*textureId_) : nullptr;
    if (!source || !window()) {
        delete node;
        return nullptr;
    }
    // A repaint for another reason, such as a move or resize, keeps the uploaded picture and only
    // updates the rectangle and filtering.
    if (!node || fresh_) {
        const QImage picture = source->latest();
        if (picture.isNull()) {
            delete node;
            return nullptr;
        }
        if (!node)
            node = new FeedNode();
        node->show(picture);
        fresh_ = false;
    }
    node->setRect(boundingRect());
    // Decided at every repaint, since the position, size or pixel ratio may have changed without a
    // new picture.
    node->setFiltering(pixelForPixel(*this, node->pictureSize()) ? QSGTexture::Nearest : QSGTexture::Linear);
    return node;
}

} // namespace sorel::app

#include "moc_ndi_remote_feed.cpp"
