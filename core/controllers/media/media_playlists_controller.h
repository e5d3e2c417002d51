// The profile's audio playlists as every page sees and changes them. The lists load when the controller is
// built; an edit asked before the load ends is applied to the loaded lists once they are there, so no edit ever
// replaces the stored playlists with a list that lacks them. Every change is published at once and saved by the
// store 400 ms after the last of a burst.
#pragma once

#include "core/app/providers.h"
#include "core/models/media/media_playlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class PlaylistStore;

// None while the lists load.
class MediaPlaylistsController : public StateNotifier<std::optional<QList<MediaPlaylist>>> {
public:
    explicit MediaPlaylistsController(std::shared_ptr<PlaylistStore> store, QObject* parent = nullptr);

    // Loads the stored lists and publishes them, then applies the edits that waited for them.
    QCoro::Task<void> build();

    // Appends a playlist named by the trimmed `name` ("Liste" when blank); returns its new id.
    QString create(const QString& name, const QStringList& paths = {});
    // Nothing for a blank name.
    void rename(const QString& id, const QString& name);
    void remove(const QString& id);
    // Appends each path the playlist does not hold yet, in order, once.
    void add(const QString& id, const QStringList& paths);
    // `index` is a valid position of the playlist.
    void removeAt(const QString& id, int index);
    void reorder(const QString& id, int from, int to);
    // Takes the path out of every playlist; nothing is published or saved when none holds it.
    void forget(const QString& path);

    // The path at `from` moved so that it stands at `to` (clamped) afterwards; an invalid `from` changes nothing.
    static QStringList reordered(QStringList paths, int from, int to);

private:
    // A change of the whole list; none leaves it as it is, unpublished and unsaved.
    using Edit = std::function<std::optional<QList<MediaPlaylist>>(const QList<MediaPlaylist>&)>;
    void edit(Edit change);
    void editPlaylist(const QString& id, const std::function<MediaPlaylist(const MediaPlaylist&)>& change);
    void publish(QList<MediaPlaylist> lists);

    std::shared_ptr<PlaylistStore> store_;
    std::vector<Edit> waiting_;
};

// The store of the profile's media library; a new library (a profile switch) builds a new one. The store writes a
// waiting save when its provider goes.
const Provider<PlaylistStore>& playlistStoreProvider();
// Not disposed when its readers go; built again with a new store.
const Provider<MediaPlaylistsController>& mediaPlaylistsProvider();

} // namespace sorel
