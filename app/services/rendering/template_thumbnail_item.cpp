#include "app/services/rendering/template_thumbnail_item.h"

#include "core/services/templates/template_thumbnails.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTimer>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>


#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace sorel::app {

namespace {

// A captured picture and what it was made from.
struct Shot {
    SlideTemplate slideTemplate;
    std::shared_ptr<const TemplateScene> scene;
    std::optional<QString> key;
    QImage image;
};

// Shared by every thumbnail: the pictures by template id, least recently used first; the thumbnails waiting to
// render; the captures in progress (one at most).
std::vector<std::pair<QString, Shot>>& memory()
{
    static std::vector<std::pair<QString, Shot>> shots;
    return shots;
}
std::deque<QPointer<TemplateThumbnailItem>>& waiting()
{
    static std::deque<QPointer<TemplateThumbnailItem>> queue;
    return queue;
}
int capturesInProgress = 0;

std::optional<Shot> takeShot(const QString& id)
{
    auto& shots = memory();
    const auto it = std::find_if(shots.begin(), shots.end(), [&](const auto& entry) { return entry.first == id; });
    if (it == shots.end())
        return std::nullopt;
    Shot shot = std::move(it->second);
    shots.erase(it);
    return shot;
}

void putShot(const QString& id, Shot shot)
{
    auto& shots = memory();
    shots.emplace_back(id, std::move(shot));
    if (shots.size() > std::size_t(TemplateThumbnailItem::memoryLimit))
        shots.erase(shots.begin());
}

QImage readImage(const QString& file)
{
    return QImage(file);
}

constexpr QSize renderSize(640, 360);
constexpr json::Argb emptyFill = 0xFF1B1B1F;

} // namespace

TemplateThumbnailItem::TemplateThumbnailItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

TemplateThumbnailItem::~TemplateThumbnailItem()
{
    // Pending reads and captures of this thumbnail end without effect.
    token_.reset();
    auto& queue = waiting();
    queue.erase(std::remove_if(queue.begin(), queue.end(), [this](const auto& p) { return !p || p.data() == this; }),
        queue.end());
    giveBackSlot();
}

void TemplateThumbnailItem::setScene(const QVariant& scene)
{
    const auto handle = scene.value<TemplateSceneHandle>();
    if (handle.scene == sceneValue_)
        return;
    const bool sameTemplate = sceneValue_ && handle.scene && sceneValue_->slideTemplate == handle.scene->slideTemplate;
    const bool sameId = sceneValue_ && handle.scene && sceneValue_->slideTemplate.id == handle.scene->slideTemplate.id;
    scene_ = scene;
    sceneValue_ = handle.scene;
    emit inputsChanged();
    // Other but equivalent data (an equal key) keeps the picture.
    if (sameTemplate && key_)
        return;
    // A new version of the same template keeps showing the old picture until the new one is ready.
    if (!sameId && !picture_.isNull()) {
        picture_ = {};
        emit pictureChanged();
        update();
    }
    if (isComponentComplete())
        lookup();
}

void TemplateThumbnailItem::setKey(const QVariant& key)
{
    const std::optional<QString> next = key.isValid() && !key.isNull() ? std::optional(key.toString()) : std::nullopt;
    if (next == key_)
        return;
    key_ = next;
    emit inputsChanged();
    if (isComponentComplete())
        lookup();
}

void TemplateThumbnailItem::setDir(const QString& dir)
{
    if (dir == dir_)
        return;
    dir_ = dir;
    emit inputsChanged();
    if (isComponentComplete())
        lookup();
}

void TemplateThumbnailItem::setRender(QQuickItem* render)
{
    if (render == render_)
        return;
    render_ = render;
    emit renderChanged();
}

void TemplateThumbnailItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    lookup();
}

void TemplateThumbnailItem::paint(QPainter* painter)
{
    if (!picture_.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(boundingRect(), picture_);
    } else if (sceneValue_ && sceneValue_->slideTemplate.background) {
        painter->fillRect(boundingRect(), QColor::fromRgba(emptyFill));
    }
}

QString TemplateThumbnailItem::cacheFile() const
{
    if (dir_.isEmpty() || !sceneValue_)
        return {};
    const SlideTemplate& t = sceneValue_->slideTemplate;
    return QDir(dir_).filePath(thumbnailFileName(t, thumbnailStamps(t), key_));
}

void TemplateThumbnailItem::show(const QImage& image)
{
    picture_ = image;
    emit pictureChanged();
    update();
}

void TemplateThumbnailItem::setCapturing(bool capturing)
{
    if (capturing == capturing_)
        return;
    capturing_ = capturing;
    emit capturingChanged();
}

void TemplateThumbnailItem::leave()
{
    disconnect(frames_);
    framesToCapture_ = 0;
    setCapturing(false);
    auto& queue = waiting();
    queue.erase(std::remove(queue.begin(), queue.end(), QPointer<TemplateThumbnailItem>(this)), queue.end());
    giveBackSlot();
}

void TemplateThumbnailItem::giveBackSlot()
{
    if (!holdsSlot_)
        return;
    holdsSlot_ = false;
    --capturesInProgress;
    QTimer::singleShot(0, &TemplateThumbnailItem::startNextCapture);
}

void TemplateThumbnailItem::remember(const QImage& image)
{
    putShot(sceneValue_->slideTemplate.id, Shot{sceneValue_->slideTemplate, sceneValue_, key_, image});
}

void TemplateThumbnailItem::lookup()
{
    token_.reset();
    if (!sceneValue_)
        return;
    std::optional<Shot> shot = takeShot(sceneValue_->slideTemplate.id);
    leave();
    if (shot && shot->slideTemplate == sceneValue_->slideTemplate
        && (shot->scene == sceneValue_ || (key_ && shot->key == key_))) {
        const QImage image = shot->image;
        putShot(sceneValue_->slideTemplate.id, std::move(*shot));
        show(image);
        return;
    }
    token_ = std::make_shared<Token>();
    readFromDisk();
}

void TemplateThumbnailItem::readFromDisk()
{
    const QString file = cacheFile();
    if (file.isEmpty()) {
        wait();
        return;
    }
    auto* reading = new QFutureWatcher<QImage>(this);
    connect(reading, &QFutureWatcher<QImage>::finished, this, [this, reading, token = token_] {
        reading->deleteLater();
        if (token_ != token)
            return;
        const QImage image = reading->result();
        if (image.isNull()) {
            wait();
            return;
        }
        remember(image);
        show(image);
    });
    reading->setFuture(QtConcurrent::run(&readImage, file));
}

void TemplateThumbnailItem::wait()
{
    waiting().push_back(this);
    startNextCapture();
}

void TemplateThumbnailItem::startNextCapture()
{
    auto& queue = waiting();
    while (capturesInProgress < 1 && !queue.empty()) {
        QPointer<TemplateThumbnailItem> next = queue.front();
        queue.pop_front();
        if (!next)
            continue;
        ++capturesInProgress;
        next->holdsSlot_ = true;
        next->setCapturing(true);
        next->capture();
    }
}

void TemplateThumbnailItem::capture()
{
    // Two frames drawn with the live render, then the capture. Frames may be swapped on the render thread:
    // they reach this item through its own thread's event loop. A window that draws nothing within 3 s is
    // captured as it stands.
    framesToCapture_ = 2;
    QQuickWindow* shownIn = window();
    if (!shownIn) {
        grabRender();
        return;
    }
    frames_ = connect(shownIn, &QQuickWindow::frameSwapped, this, [this] {
        if (--framesToCapture_ > 0 && window())
            window()->update();
        else
            grabRender();
    }, Qt::QueuedConnection);
    QTimer::singleShot(3000, this, [this, token = token_] {
        if (token_ == token && capturing_ && framesToCapture_ > 0)
            grabRender();
    });
    shownIn->update();
}

void TemplateThumbnailItem::grabRender()
{
    disconnect(frames_);
    framesToCapture_ = 0;
    const QSharedPointer<QQuickItemGrabResult> grab =
        render_ && window() ? render_->grabToImage(renderSize * std::min(window()->devicePixelRatio(), 1.5))
                            : QSharedPointer<QQuickItemGrabResult>();
    if (!grab) {
        captured({});
        return;
    }
    // A pending grab is kept until it has reported, even when this item goes first: the render thread calls into
    // it when it draws the frame, so releasing it earlier lets that thread reach a deleted object. The result is
    // taken, and the grab let go, once the grab's own signal has returned.
    connect(grab.data(), &QQuickItemGrabResult::ready, grab.data(),
        [self = QPointer<TemplateThumbnailItem>(this), grab, token = token_] {
            QTimer::singleShot(0, QCoreApplication::instance(), [self, grab, token] {
                if (self && self->token_ == token)
                    self->captured(grab->image());
            });
        },
        Qt::SingleShotConnection);
}

void TemplateThumbnailItem::captured(const QImage& image)
{
    giveBackSlot();
    // Without a picture the live render stays on.
    if (image.isNull())
        return;
    remember(image);
    show(image);
    setCapturing(false);
    const QString file = cacheFile();
    if (file.isEmpty())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return;
    const QFileInfo info(file);
    // Saved without waiting; a failed write only means the next start captures again.
    ThumbnailFolder(info.path()).save(sceneValue_->slideTemplate.id, info.fileName(), png);
}

} // namespace sorel::app

#include "moc_template_thumbnail_item.cpp"
