/*
 * Runs each audio download as a coroutine and shows its progress as an entry in the published map.
 * That entry also marks the download as running, so it is added before the first wait and removed
 * however the download ends. Cancelling goes through tokens_, which refers weakly to tokens owned
 * by the downloads.
 */
#include "core/controllers/audio/audio_download_controller.h"

#include "core/services/api/api_client.h"
#include "core/services/audio/audio_cache.h"

#include <QCoro/QCoroFuture>

namespace sorel {

AudioDownloadController::AudioDownloadController(std::shared_ptr<AudioCache> cache, std::shared_ptr<ApiClient> api,
                                                 std::function<void()> cacheChanged, QObject* parent)
    : StateNotifier(AudioDownloads{}, parent)
    , cache_(std::move(cache))
    , api_(std::move(api))
    , cacheChanged_(std::move(cacheChanged))
{
}

AudioDownloadController::~AudioDownloadController()
{
    for (const std::weak_ptr<ApiCancelToken>& held : std::as_const(tokens_))
        if (const std::shared_ptr<ApiCancelToken> token = held.lock())
            token->cancel();
}

std::optional<double> AudioDownloadController::progressOf(qint64 received, qint64 total, qint64 declaredSize)
{
    // An unknown server total falls back to the declared size, and the clamp holds the result at
    // 1.0 if more arrives than declared.
    if (total < 1)
        total = declaredSize;
    if (total <= 0)
        return std::nullopt;
    // Integer division drops the remainder: 1234 of 5000 bytes gives 24, so 0.24.
    const qint64 percent = std::clamp<qint64>(received * 100 / total, 0, 100);
    return double(percent) / 100;
}

void AudioDownloadController::cancel(const QString& messageId)
{
    // An id without a download yields an empty weak pointer, and nothing happens.
    if (const std::shared_ptr<ApiCancelToken> token = tokens_.value(messageId).lock())
        token->cancel();
}

QCoro::Task<void> AudioDownloadController::download(MessageSummary message)
{
    if (!message.remoteAudio || !cache_ || !api_ || !AudioCache::cacheKey(*message.remoteAudio)
        || state().contains(message.id))
        co_return;
    const QString id = message.id;
    const RemoteAudio audio = *message.remoteAudio;
    // Held by this download: one that outlives the controller finds its token cancelled, not gone.
    const auto token = std::make_shared<ApiCancelToken>();
    tokens_.insert(id, token);
    AudioDownloads started = state();
    started.insert(id, 0.0);
    setState(started);

    // The controller may be destroyed while the download is suspended, so members are touched only
    // after checking this pointer.
    QPointer<AudioDownloadController> self(this);
    const ApiProgress progress = [self, id, declared = audio.sizeBytes](qint64 received, qint64 total) {
        // Progress arriving after the entry was removed is dropped; it would otherwise put the
        // entry back and block later downloads of that message.
        if (!self || !self->state().contains(id))
            return;
        const std::optional<double> fraction = progressOf(received, total, declared);
        // Publishes only when the percentage moves: 1000 and 1049 of 10000 bytes both give 0.10.
        if (!fraction || self->state().value(id) == *fraction)
            return;
        AudioDownloads next = self->state();
        next.insert(id, *fraction);
        self->setState(next);
    };
    // The error is kept until the entry is removed and the cache change reported, then thrown on
    // to the caller.
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> downloading = cache_->download(audio, api_.get(), token.get(), progress);
        co_await std::move(downloading);
    } catch (...) {
        // Once the token is cancelled, any exception counts as the cancellation and is swallowed.
        if (!token->isCancelled())
            failure = std::current_exception();
    }
    if (self) {
        tokens_.remove(id);
        AudioDownloads ended = state();
        ended.remove(id);
        setState(ended);
        if (cacheChanged_)
            cacheChanged_();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AudioDownloadController::clearAll()
{
    if (!cache_)
        co_return;
    QPointer<AudioDownloadController> self(this);
    QFuture<void> clearing = cache_->clear();
    co_await clearing;
    if (self && cacheChanged_)
        cacheChanged_();
}

} // namespace sorel
