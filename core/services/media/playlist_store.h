// The profile's audio playlists, kept in "listes.json" in the media library's root as
// {"version": 1, "playlists": [...]}, indented by two spaces.
//
// A save is written 400 ms after the last change of a burst, only the last lists, through the file writer chain
// (a ".tmp" sibling renamed over the file); `flush` writes a waiting save at once, behind the running write. A
// file that cannot be read is kept aside as "listes.json.illisible" before any save can replace it.
#pragma once

#include "core/models/media/media_playlist.h"
#include "core/services/support/delayed_call.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class PlaylistStore {
public:
    static constexpr int saveDelayMs = 400;
    using WriteFunction = std::function<QFuture<void>(const QString& path, const QByteArray& bytes)>;

    // `root` is the media library's root; `write` defaults to FileWriteChain.
    explicit PlaylistStore(QString root, DelayedCallFactory makeTimer = makeTimerDelayedCall,
                           WriteFunction write = {});
    // Writes a waiting save.
    ~PlaylistStore();

    QString filePath() const;
    // The stored lists; empty when the file is missing, holds no list, or cannot be read (then kept aside and
    // logged once). Entries that are not playlists are skipped.
    QCoro::Task<QList<MediaPlaylist>> load();
    // Makes `lists` the waiting save and starts the delay again.
    void scheduleSave(QList<MediaPlaylist> lists);
    // Writes the waiting save now, after any write under way; the future ends when the last queued write has.
    QFuture<void> flush();

    static QByteArray encode(const QList<MediaPlaylist>& lists, const QString& root);
    // Accepts a bare array of playlists too; any other top level gives no playlist. Throws JsonReadError for text
    // that is not JSON.
    static QList<MediaPlaylist> decode(const QByteArray& bytes, const QString& root);

private:
    QString root_;
    std::unique_ptr<DelayedCall> timer_;
    WriteFunction write_;
    std::optional<QList<MediaPlaylist>> pending_;
    QFuture<void> chain_;
    // Set while an unreadable file could not be kept aside: writing would destroy it.
    bool keepFile_ = false;
};

} // namespace sorel
