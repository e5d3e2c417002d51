// Runs downloads of message audio into the audio cache and publishes their progress: a map from message id to a
// fraction from 0.0 to 1.0 in steps of 0.01, one entry per running download. One download per message at a time;
// after each, and after the cache is emptied, the cache's revision moves so that the size and the cached flags
// are measured again.
#pragma once

#include "core/app/state_notifier.h"
#include "core/services/reader/message.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {

class ApiCancelToken;
class ApiClient;
class AudioCache;

using AudioDownloads = QMap<QString, double>;

class AudioDownloadController : public StateNotifier<AudioDownloads> {
    Q_OBJECT
public:
    // `cacheChanged` is called after every download that ended and after `clearAll`. Without `api` nothing
    // downloads.
    AudioDownloadController(std::shared_ptr<AudioCache> cache, std::shared_ptr<ApiClient> api,
                            std::function<void()> cacheChanged, QObject* parent = nullptr);
    // Cancels every running download.
    ~AudioDownloadController() override;

    // Nothing for a message without server audio, with a digest that names no cache file, or whose download
    // runs. A cancelled download ends silently; other failures (ApiException) are passed on.
    QCoro::Task<void> download(MessageSummary message);
    // Empties the cache; running downloads go on.
    QCoro::Task<void> clearAll();
    // Cancels the running download of that message, if any.
    void cancel(const QString& messageId);

    // The progress of `received` bytes: of the server's total, else of the declared size; none when neither is
    // positive.
    static std::optional<double> progressOf(qint64 received, qint64 total, qint64 declaredSize);

private:
    std::shared_ptr<AudioCache> cache_;
    std::shared_ptr<ApiClient> api_;
    std::function<void()> cacheChanged_;
    QHash<QString, std::weak_ptr<ApiCancelToken>> tokens_;
};

} // namespace sorel
