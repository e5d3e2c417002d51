/*
 * Stores playlists as one JSON file and merges bursts of changes into single writes. A scheduled
 * save only replaces the waiting lists and restarts the timer; the timer, the destructor and load
 * all go through flush, which encodes the lists and queues the write. Loading reads and decodes on
 * a worker, and an unreadable file is set aside before anything may overwrite it. If that fails, a
 * flag blocks later writes.
 */
#include "core/services/media/playlist_store.h"

#include "core/io/atomic_file.h"
#include "core/json/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {
// Reports failures as SorelError, the type load() catches to treat the file as unreadable.
QByteArray readListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SorelError(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SorelError(file.errorString());
    return bytes;
}
} // namespace

// An empty factory or write function falls back to the default. chain_ starts as a finished
// future, so flush() has something to return before the first write.
PlaylistStore::PlaylistStore(QString root, DelayedCallFactory makeTimer, WriteFunction write)
    : root_(std::move(root))
    , timer_(makeTimer ? makeTimer() : makeTimerDelayedCall())
    , write_(write ? std::move(write) : WriteFunction(&FileWriteChain::write))
    , chain_(QtFuture::makeReadyFuture())
{
}

PlaylistStore::~PlaylistStore()
{
    // Starts the write without waiting for it. The failure handlers attached in flush() capture
    // nothing of this object, so they can run after it is gone.
    flush();
}

QString PlaylistStore::filePath() const
{
    return QDir(root_).filePath(QStringLiteral("listes.json"));
}

QByteArray PlaylistStore::encode(const QList<MediaPlaylist>& lists, const QString& root)
{
    Json playlists = Json::array();
    for (const MediaPlaylist& playlist : lists)
        playlists.push_back(playlist.toJson(root));
    Json file = Json::object();
    file["version"] = 1;
    file["playlists"] = std::move(playlists);
    return json::dumpIndented(file);
}

QList<MediaPlaylist> PlaylistStore::decode(const QByteArray& bytes, const QString& root)
{
    const Json value = json::parse(bytes);
    // Points into `value` or at nothing, so `value` must outlive the loop. An object without
    // "playlists", or with something other than an array there, gives no lists.
    const Json* entries = &value;
    if (value.is_object()) {
        const auto found = value.find("playlists");
        entries = found == value.end() ? nullptr : &*found;
    }
    QList<MediaPlaylist> lists;
    if (!entries || !entries->is_array())
        return lists;
    for (const Json& entry : *entries)
        if (std::optional<MediaPlaylist> playlist = MediaPlaylist::fromJson(entry, root))
            lists.append(std::move(*playlist));
    return lists;
}

QCoro::Task<QList<MediaPlaylist>> PlaylistStore::load()
{
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        co_return QList<MediaPlaylist>();
    QString failure;
    try {
        const QString folder = QFileInfo(path).absolutePath();
        QFuture<QList<MediaPlaylist>> reading =
            QtConcurrent::run([path, folder] { return decode(readListFile(path), folder); });
        co_return co_await reading;
    } catch (const SorelError& error) {
        failure = error.message();
    }
    const QString copy = keepUnreadableAside(path);
    // An empty copy path means the file could not be moved aside, and flush() then refuses to
    // write over it.
    keepFile_ = copy.isEmpty();
    qWarning().noquote() << QStringLiteral("Listes de lecture illisibles (%1) : %2 ; copie gardée : %3")
                                .arg(path, failure, copy.isEmpty() ? QStringLiteral("aucune") : copy);
    // Replaced at once by no lists: the next start reads it instead of keeping one more copy aside.
    if (!keepFile_) {
        // A save scheduled while the file was being read is newer than the empty default and must
        // win.
        if (!pending_)
            pending_ = QList<MediaPlaylist>();
        flush();
    }
    co_return QList<MediaPlaylist>();
}

void PlaylistStore::scheduleSave(QList<MediaPlaylist> lists)
{
    pending_ = std::move(lists);
    // Changes at 0, 100 and 200 ms lead to one write at about 600 ms, with the last lists.
    timer_->start(saveDelayMs, [this] { flush(); });
}

QFuture<void> PlaylistStore::flush()
{
    // Without this, the timer would still fire after a direct flush.
    timer_->cancel();
    if (!pending_)
        return chain_;
    // Emptied before the write starts, so a second flush returns the running chain instead of
    // writing the same lists again.
    const QList<MediaPlaylist> lists = *std::exchange(pending_, std::nullopt);
    const QString path = filePath();
    if (keepFile_) {
        qWarning().noquote() << QStringLiteral("Listes de lecture non enregistrées : %1 est illisible et n'a pas pu "
                                               "être mis de côté ; il n'est pas remplacé.")
                                    .arg(path);
        return chain_;
    }
    // Both handlers absorb the error, so the future ends normally even when the write failed. The
    // typed one comes first, as the catch-all would otherwise take every error.
    chain_ = write_(path, encode(lists, QFileInfo(path).absolutePath()))
                 .onFailed([](const SorelError& error) {
                     qWarning().noquote() << QStringLiteral("Listes de lecture non enregistrées : ") + error.message();
                 })
                 .onFailed([] { qWarning() << "Listes de lecture non enregistrées : erreur inconnue"; });
    return chain_;
}

} // namespace sorel
