/*
 * Downloads recordings into a folder under names made from their digest, and lets callers who want
 * the same digest share one running download. The bytes go to a temporary file, are hashed on a
 * worker thread and are renamed into place only when the digest matches; a promise in a map then
 * hands the path or the failure to those waiting. The map has no lock, so downloads must start and
 * resume on one thread, and the object must outlive them.
 */
#include "core/services/audio/audio_cache.h"

#include "core/app/off_main_thread.h"
#include "core/app/translations.h"
#include "core/services/api/api_exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cstdio>

namespace sorel {
namespace {

const QString partSuffix = QStringLiteral(".part");

// 64 digits are the 32 bytes of a SHA-256. Upper case is refused here because `cacheKey` lowers
// the digest first.
bool isHexDigest(const QString& digest)
{
    if (digest.size() != 64)
        return false;
    for (const QChar c : digest)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

} // namespace

AudioCache::AudioCache(QString folder)
    : folder_(std::move(folder))
{
}

AudioCache::~AudioCache() = default;

std::optional<QString> AudioCache::cacheKey(const RemoteAudio& audio)
{
    const QString digest = audio.sha256.toLower();
    if (!isHexDigest(digest))
        return std::nullopt;
    return digest;
}

std::optional<QString> AudioCache::fileFor(const RemoteAudio& audio) const
{
    const std::optional<QString> key = cacheKey(audio);
    if (!key)
        return std::nullopt;
    return QDir(folder_).filePath(*key + audio.extension());
}

bool AudioCache::isCached(const RemoteAudio& audio) const
{
    const std::optional<QString> file = fileFor(audio);
    // Only the file's presence is tested; `download` compared the bytes before giving it this
    // name.
    return file && QFileInfo(*file).isFile();
}

bool AudioCache::isTemporaryName(const QString& fileName)
{
    return fileName.endsWith(partSuffix);
}

QCoro::Task<QString> AudioCache::download(RemoteAudio audio, ApiClient* api, ApiCancelToken* cancel,
                                          ApiProgress progress)
{
    const std::optional<QString> key = cacheKey(audio);
    const std::optional<QString> target = fileFor(audio);
    if (!key || !target)
        throw ApiException(sorel::tr(QStringLiteral("Empreinte audio invalide : cet audio n'est pas mis en cache.")));
    // Nothing suspends between this lookup and the insertion below, so two callers cannot both
    // find the digest free.
    if (const auto running = running_.constFind(*key); running != running_.constEnd()) {
        // The future is copied before waiting, because the map entry is erased when the download
        // ends. The joining caller's own cancel token and progress callback are not used.
        const QFuture<QString> joined = running.value()->future();
        co_await joined;
        // Rethrows the failure of the download joined.
        co_return joined.result();
    }
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    running_.insert(*key, promise);
    // The entry goes before the promise finishes, so a caller woken by a failure who tries again
    // starts a new download instead of joining the ended one. Comparing promises makes sure only
    // this download's own entry is erased.
    const auto settle = [this, key = *key, promise] {
        if (const auto found = running_.constFind(key); found != running_.constEnd() && found.value() == promise)
            running_.erase(found);
        promise->finish();
    };
    // The temporary file sits beside its target because rename cannot cross file systems; the
    // random part keeps separate attempts from sharing a name.
    const QString part = *target + u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces) + partSuffix;
    try {
        if (!QDir().mkpath(folder_))
            throw ApiException(sorel::tr(QStringLiteral("Dossier du cache audio impossible à créer : {dossier}"),
                                         {{QStringLiteral("dossier"), folder_}}));
        QCoro::Task<void> receiving = api->downloadToFile(audio.url, part, cancel, std::move(progress));
        co_await std::move(receiving);
        // Always on a worker of its own, whatever the size: a recording is read whole.
        QFuture<QString> hashing = onOneShotThread([part] { return fileSha256(part); });
        const QString actual = co_await hashing;
        if (actual != *key)
            throw ApiException(
                sorel::tr(QStringLiteral("Fichier audio corrompu (empreinte SHA-256 différente). Réessayez.")));
        // rename(2) replaces a file of that name in one step.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(*target).constData()) != 0)
            throw ApiException(sorel::tr(QStringLiteral("Fichier audio impossible à enregistrer : {fichier}"),
                                         {{QStringLiteral("fichier"), *target}}));
    } catch (...) {
        QFile::remove(part);
        // Those who joined get the exception through the promise, and the first caller through the
        // rethrow.
        promise->setException(std::current_exception());
        settle();
        throw;
    }
    QFile::remove(part);
    // The result must be added before `settle`, as a finished promise accepts no more results.
    promise->addResult(*target);
    settle();
    co_return *target;
}

qint64 AudioCache::folderSize(const QString& folder)
{
    qint64 total = 0;
    // Without the Subdirectories flag the iterator stays at the top level; a missing folder yields
    // no entries and so 0.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        total += entries.fileInfo().size();
    }
    return total;
}

QFuture<qint64> AudioCache::sizeBytes() const
{
    return QtConcurrent::run([folder = folder_] { return folderSize(folder); });
}

QFuture<void> AudioCache::clear() const
{
    // The lambda holds a copy of the path, so the task does not need this object to stay alive. A
    // later download creates the folder again.
    return QtConcurrent::run([folder = folder_] {
        QDir dir(folder);
        if (dir.exists())
            dir.removeRecursively();
    });
}

} // namespace sorel
