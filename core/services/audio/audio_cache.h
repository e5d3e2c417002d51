// The cache of downloaded message audio, in the folder "audio_cache" of the data folder: one cache shared by
// every profile. A recording is kept once, named by its SHA-256 digest and its type's extension, whatever message
// or language points to it. Building it touches nothing; players fill and read it.
//
// Only a digest of 64 hexadecimal digits names a file: any other is the server's fault, and such audio streams
// and is never cached, so that no name from outside can reach another folder. A download runs into a temporary
// name of its own and becomes the cache file only once its bytes match the digest; a second download of the same
// digest while one runs joins it instead of writing beside it.
#pragma once

#include "core/models/api/api_records.h"
#include "core/services/api/api_client.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

template <typename T>
class QPromise;

namespace sorel {

class AudioCache {
public:
    explicit AudioCache(QString folder);
    ~AudioCache();
    QString folder() const { return folder_; }

    // The lower-cased digest when it is 64 hexadecimal digits, else none.
    static std::optional<QString> cacheKey(const RemoteAudio& audio);
    // "<digest><extension>" in the folder (it may not exist); none for a digest that names no file.
    std::optional<QString> fileFor(const RemoteAudio& audio) const;
    bool isCached(const RemoteAudio& audio) const;
    // Streams the audio's address into the cache through `api` (no credentials) and checks its digest on a
    // one-shot worker; gives the cache file. A mismatch is an ApiException "Fichier audio corrompu (empreinte
    // SHA-256 différente). Réessayez."; any failure or cancellation leaves no temporary file behind. A download
    // of a digest that already runs waits for that one and shares its outcome.
    QCoro::Task<QString> download(RemoteAudio audio, ApiClient* api, ApiCancelToken* cancel, ApiProgress progress);
    // The files directly in the folder, downloads under way included; 0 without a folder. On QtConcurrent's pool.
    QFuture<qint64> sizeBytes() const;
    // Removes the folder with everything in it; on QtConcurrent's pool.
    QFuture<void> clear() const;

    // Synchronous forms, for workers.
    static qint64 folderSize(const QString& folder);
    static bool isTemporaryName(const QString& fileName);

private:
    QString folder_;
    // The running download of each digest.
    QHash<QString, std::shared_ptr<QPromise<QString>>> running_;
};

} // namespace sorel
