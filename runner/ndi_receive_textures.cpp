#include "runner/ndi_receive_textures.h"

#include "app/app/app_module.h"
#include "app/services/ndi/ndi_feed_registry.h"
#include "core/app/method_channel.h"
#include "runner/ndi_receive_module.h"

#include <QQmlEngine>

#include <memory>

namespace sorel::runner {

namespace {

// The module's latest frame for one engine; while the engine holds it each new frame is announced on the engine's
// thread (and the module converts every frame for it).
class ReceivedFeed : public app::NdiFeedSource {
public:
    ~ReceivedFeed() override { setHeld(false); }

    void setHeld(bool held)
    {
        if (held == (listener_ != 0))
            return;
        if (held) {
            listener_ = NdiReceiveModule::instance().addFrameListener([this] {
                QMetaObject::invokeMethod(this, &NdiFeedSource::frameAvailable, Qt::QueuedConnection);
            });
        } else {
            // No call is under way once removal returns.
            NdiReceiveModule::instance().removeFrameListener(listener_);
            listener_ = 0;
        }
    }

    QImage latest() override
    {
        std::shared_ptr<const Frame> frame = NdiReceiveModule::instance().latestFrame();
        if (!frame || frame->width <= 0 || frame->height <= 0)
            return {};
        // The picture shares the frame's pixels; the frame returns to the pool when the picture goes. Its rows are
        // opaque, so they read as premultiplied RGBA as they are: the texture upload takes them without a copy.
        auto* held = new std::shared_ptr<const Frame>(frame);
        return QImage(
            frame->pixels.data(), frame->width, frame->height, 4 * frame->width, QImage::Format_RGBA8888_Premultiplied,
            [](void* hold) { delete static_cast<std::shared_ptr<const Frame>*>(hold); }, held);
    }

private:
    int listener_ = 0;
};

class EngineTextures : public QObject {
public:
    EngineTextures(std::shared_ptr<MethodChannelEnd> end, QObject* engine)
        : QObject(engine)
        , end_(std::move(end))
    {
        end_->setHandler([this](QString method, QVariant) -> QCoro::Task<QVariant> {
            // The engine's picture keeps its id for the engine's life: a later "acquire" gives the same one.
            if (method == QLatin1String("acquire")) {
                if (!feed_) {
                    feed_ = std::make_unique<ReceivedFeed>();
                    id_ = app::ndi_feeds::add(feed_.get());
                }
                feed_->setHeld(true);
                co_return QVariant(id_);
            }
            if (method == QLatin1String("release")) {
                if (feed_)
                    feed_->setHeld(false);
                co_return QVariant();
            }
            throw ChannelError(QStringLiteral("not-implemented"), QStringLiteral("Méthode inconnue : %1").arg(method));
        });
    }
    ~EngineTextures() override
    {
        end_->clearHandler();
        drop();
    }

private:
    void drop()
    {
        if (!feed_)
            return;
        app::ndi_feeds::remove(id_);
        feed_.reset();
    }

    std::shared_ptr<MethodChannelEnd> end_;
    std::unique_ptr<ReceivedFeed> feed_;
    int id_ = 0;
};

} // namespace

void hostNdiReceive(app::EngineHost& host)
{
    if (!host.engine)
        return;
    MethodChannelPair channel = makeMethodChannel(QStringLiteral("sorel/ndi-receive"));
    new EngineTextures(channel.first, host.engine);
    host.ndiReceiveChannel = channel.second;
}

} // namespace sorel::runner
