/*
 * Shows the stored speakers first, then brings them up to date from the server. The constructor
 * starts `build`, which publishes the repository's list or its error and goes on to `refresh` only
 * after a successful load. Both coroutines can outlive the controller, so they work on their own
 * copies of the shared pointers and check a `QPointer` before touching members again.
 */
#include "core/controllers/library/speaker_controller.h"

#include "core/app/uncaught_error.h"
#include "core/services/api/api_client.h"

#include <QPointer>

#include <QCoro/QCoroFuture>

namespace sorel {

SpeakerController::SpeakerController(std::shared_ptr<SpeakerRepository> repository, std::shared_ptr<ApiClient> api,
                                     QObject* parent)
    : QObject(parent)
    , repository_(std::move(repository))
    , api_(std::move(api))
{
    runDetached(build());
}

QCoro::Task<void> SpeakerController::build()
{
    QPointer<SpeakerController> self(this);
    std::shared_ptr<SpeakerRepository> repository = repository_;
    SpeakersState next;
    try {
        QFuture<QList<Speaker>> loading = repository->load();
        next.speakers = co_await loading;
        next.status = SpeakersState::Status::loaded;
    } catch (const SorelError& error) {
        // Only a `SorelError` becomes a failed state; other exceptions leave the coroutine.
        next.status = SpeakersState::Status::failed;
        next.error = error.message();
    }
    if (!self)
        co_return;
    self->publish(std::move(next));
    if (self->state_.status == SpeakersState::Status::loaded)
        co_await self->refresh();
}

QCoro::Task<void> SpeakerController::refresh()
{
    QPointer<SpeakerController> self(this);
    std::shared_ptr<SpeakerRepository> repository = repository_;
    std::shared_ptr<ApiClient> api = api_;
    if (!api)
        co_return;
    try {
        const QList<RemoteSpeaker> listed = co_await api->speakers();
        QFuture<QHash<QString, std::optional<QString>>> reading = repository->knownImageUrls();
        const QHash<QString, std::optional<QString>> known = co_await reading;
        // Holds only portraits downloaded in this run; speakers with no address, an unchanged
        // address or a failed download are absent.
        QHash<QString, QByteArray> images;
        for (const RemoteSpeaker& speaker : listed) {
            if (!speaker.imageUrl)
                continue;
            const auto stored = known.constFind(speaker.name);
            // If "u1" is stored for a speaker, a listed "u1" is skipped and "u2" is downloaded, as
            // is the portrait of a speaker not yet known.
            if (stored != known.constEnd() && *stored == speaker.imageUrl)
                continue;
            try {
                const QString address = *speaker.imageUrl;
                QByteArray portrait = co_await api->downloadBytes(address, false);
                images.insert(speaker.name, std::move(portrait));
            } catch (const SorelError& error) {
                // The speaker keeps the portrait it has.
                qInfo("Portrait de %s non téléchargé : %s", qPrintable(speaker.name), qPrintable(error.message()));
            }
        }
        // Needs nothing from the controller, so the server's list is stored even if the controller
        // has gone meanwhile.
        QFuture<void> writing = repository->replaceFromServer(listed, images);
        co_await writing;
        QFuture<QList<Speaker>> loading = repository->load();
        QList<Speaker> speakers = co_await loading;
        if (!self)
            co_return;
        SpeakersState next;
        next.status = SpeakersState::Status::loaded;
        next.speakers = std::move(speakers);
        self->publish(std::move(next));
    } catch (const SorelError& error) {
        // The list already published stays on screen; a failed refresh does not set the failed
        // status.
        qInfo("Orateurs du serveur non repris : %s", qPrintable(error.message()));
    }
}

void SpeakerController::publish(SpeakersState next)
{
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

} // namespace sorel
