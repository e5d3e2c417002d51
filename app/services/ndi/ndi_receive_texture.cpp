/*
 * Shares one texture request among the views of an engine by counting holders. The first acquire()
 * sends "acquire" over the channel and stores the future, later holders get a copy of it,
 * refresh() replaces it when the fallback count has moved, and the last release() forgets it and
 * sends "release". The object is stored as a property of the engine, where of() finds it.
 */
#include "app/services/ndi/ndi_receive_texture.h"

#include "core/app/method_channel.h"
#include "core/app/uncaught_error.h"
#include "core/services/ndi/ndi_receive.h"

#include <QPromise>
#include <QQmlEngine>

namespace sorel::app {

namespace {

const char* const textureProperty = "_sorelNdiReceiveTexture";

// Runs detached, so it shares ownership of the channel and the promise. A refusal or an answer
// that is no integer still finishes the promise, with no id.
QCoro::Task<> askForTexture(std::shared_ptr<MethodChannelEnd> channel,
    std::shared_ptr<QPromise<std::optional<int>>> promise)
{
    std::optional<int> id;
    try {
        QCoro::Task<QVariant> call = channel->invoke(QStringLiteral("acquire"));
        const QVariant answer = co_await call;
        bool ok = false;
        const int value = answer.toInt(&ok);
        if (ok && answer.isValid())
            id = value;
    } catch (const ChannelError&) {
        // A refusal: the views stay black until the next request.
    }
    promise->addResult(id);
    promise->finish();
}

} // namespace

NdiReceiveTexture::NdiReceiveTexture(std::shared_ptr<MethodChannelEnd> channel, std::function<int()> fallbackCount,
    QObject* parent)
    : QObject(parent)
    , channel_(std::move(channel))
    , fallbackCount_(std::move(fallbackCount))
{
}

// An engine without an installed object gets one with a null channel, so the returned reference is
// valid and its requests finish at once without an id.
NdiReceiveTexture& NdiReceiveTexture::of(QQmlEngine* engine)
{
    if (auto* found = engine->property(textureProperty).value<NdiReceiveTexture*>())
        return *found;
    install(engine, nullptr);
    return *engine->property(textureProperty).value<NdiReceiveTexture*>();
}

void NdiReceiveTexture::install(QQmlEngine* engine, std::shared_ptr<MethodChannelEnd> channel)
{
    // Replaces any earlier object; deleting a null pointer is harmless on the first install. The
    // new one is a child of the engine and dies with it.
    delete engine->property(textureProperty).value<NdiReceiveTexture*>();
    auto* texture = new NdiReceiveTexture(
        std::move(channel), [] { return NdiReceive::process().status().fallbackCount; }, engine);
    engine->setProperty(textureProperty, QVariant::fromValue(texture));
}

NdiReceiveTexture::Request NdiReceiveTexture::send()
{
    auto promise = std::make_shared<QPromise<std::optional<int>>>();
    promise->start();
    Request request = promise->future();
    if (!channel_) {
        promise->addResult(std::optional<int>());
        promise->finish();
    } else {
        runDetached(askForTexture(channel_, promise));
    }
    request_ = request;
    return request;
}

NdiReceiveTexture::Request NdiReceiveTexture::acquire()
{
    ++holders_;
    if (holders_ > 1 && request_)
        return *request_;
    // Noted before sending, as the baseline for refresh(): after an acquire at count 2, refresh(2)
    // returns the stored request and refresh(3) sends a new one.
    requestedAt_ = fallbackCount_ ? fallbackCount_() : 0;
    return send();
}

std::optional<NdiReceiveTexture::Request> NdiReceiveTexture::refresh(int fallbackCount)
{
    if (holders_ <= 0)
        return std::nullopt;
    if (fallbackCount == requestedAt_ && request_)
        return *request_;
    requestedAt_ = fallbackCount;
    return send();
}

void NdiReceiveTexture::release()
{
    // A surplus release is ignored, so the count cannot go below zero and "release" is not sent
    // twice for one acquisition.
    if (holders_ <= 0)
        return;
    --holders_;
    if (holders_ > 0)
        return;
    holders_ = 0;
    request_.reset();
    if (channel_)
        channel_->send(QStringLiteral("release"));
}

} // namespace sorel::app

#include "moc_ndi_receive_texture.cpp"
