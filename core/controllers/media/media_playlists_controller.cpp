/*
 * Keeps the playlists in memory, changes them and hands each new list to the store for saving. The
 * public changes are written as functions from the whole list to a new one and go through `edit`,
 * which runs them at once, or queues them while the load is still under way. `build` loads the
 * lists, replays the queue in order and publishes the result. The two providers tie the store to
 * the media library's folder and the controller to that store.
 */
#include "core/controllers/media/media_playlists_controller.h"

#include "core/app/uncaught_error.h"
#include "core/services/media/media_library.h"
#include "core/services/media/playlist_store.h"
#include "core/session/profile_providers.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace sorel {

MediaPlaylistsController::MediaPlaylistsController(std::shared_ptr<PlaylistStore> store, QObject* parent)
    : StateNotifier(std::nullopt, parent)
    , store_(std::move(store))
{
}

QCoro::Task<void> MediaPlaylistsController::build()
{
    // The controller may be destroyed while the load is suspended. The pointer then turns null,
    // and the check after the wait returns before a member is touched; the local `store` keeps the
    // store alive for the load itself.
    const QPointer<MediaPlaylistsController> self(this);
    const std::shared_ptr<PlaylistStore> store = store_;
    QList<MediaPlaylist> lists = co_await store->load();
    if (!self)
        co_return;
    // The waiting edits run before the first publication, so listeners see one list that already
    // holds them. An edit works on the result of the one before: a playlist created and then
    // renamed during the load comes out with its new name.
    const std::vector<Edit> waiting = std::exchange(waiting_, {});
    bool changed = false;
    for (const Edit& change : waiting) {
        if (std::optional<QList<MediaPlaylist>> next = change(lists)) {
            lists = std::move(*next);
            changed = true;
        }
    }
    setState(lists);
    // A load that no edit changed is not written back.
    if (changed)
        store_->scheduleSave(lists);
}

void MediaPlaylistsController::publish(QList<MediaPlaylist> lists)
{
    setState(lists);
    store_->scheduleSave(std::move(lists));
}

void MediaPlaylistsController::edit(Edit change)
{
    // No state means the lists are not loaded yet. Running the change on an empty list here would
    // publish, and then save, a list without the stored playlists.
    if (!state()) {
        waiting_.push_back(std::move(change));
        return;
    }
    if (std::optional<QList<MediaPlaylist>> next = change(*state()))
        publish(std::move(*next));
}

void MediaPlaylistsController::editPlaylist(const QString& id,
                                            const std::function<MediaPlaylist(const MediaPlaylist&)>& change)
{
    // The id and the change are captured by value, since the function may wait in the queue long
    // after the caller's references are gone. The whole list is copied, and the matching playlist
    // replaced in the copy.
    edit([id, change](const QList<MediaPlaylist>& lists) -> std::optional<QList<MediaPlaylist>> {
        QList<MediaPlaylist> next = lists;
        for (MediaPlaylist& playlist : next)
            if (playlist.id == id)
                playlist = change(playlist);
        return next;
    });
}

QString MediaPlaylistsController::create(const QString& name, const QStringList& paths)
{
    const QString trimmed = name.trimmed();
    MediaPlaylist playlist{QUuid::createUuid().toString(QUuid::WithoutBraces),
                           trimmed.isEmpty() ? QStringLiteral("Liste") : trimmed, paths};
    // The id is fixed before the edit runs, so the caller gets it even while the lists load and
    // can already use it in further edits, which queue behind this one.
    const QString id = playlist.id;
    edit([playlist](const QList<MediaPlaylist>& lists) -> std::optional<QList<MediaPlaylist>> {
        QList<MediaPlaylist> next = lists;
        next.append(playlist);
        return next;
    });
    return id;
}

void MediaPlaylistsController::rename(const QString& id, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    editPlaylist(id, [trimmed](const MediaPlaylist& playlist) { return playlist.withName(trimmed); });
}

void MediaPlaylistsController::remove(const QString& id)
{
    edit([id](const QList<MediaPlaylist>& lists) -> std::optional<QList<MediaPlaylist>> {
        QList<MediaPlaylist> next;
        for (const MediaPlaylist& playlist : lists)
            if (playlist.id != id)
                next.append(playlist);
        return next;
    });
}

void MediaPlaylistsController::add(const QString& id, const QStringList& paths)
{
    editPlaylist(id, [paths](const MediaPlaylist& playlist) {
        QStringList next = playlist.paths;
        // The check is made against the growing list, so repeats within `paths` are dropped too:
        // adding b, a, b to a playlist holding a gives a, b.
        for (const QString& path : paths)
            if (!next.contains(path))
                next.append(path);
        return playlist.withPaths(next);
    });
}

void MediaPlaylistsController::removeAt(const QString& id, int index)
{
    editPlaylist(id, [index](const MediaPlaylist& playlist) {
        QStringList next = playlist.paths;
        // The range is checked when the edit runs, not when it is asked, because a queued edit
        // meets a list the caller has not seen. An index outside it removes nothing.
        if (index >= 0 && index < next.size())
            next.removeAt(index);
        return playlist.withPaths(next);
    });
}

QStringList MediaPlaylistsController::reordered(QStringList paths, int from, int to)
{
    if (from < 0 || from >= paths.size())
        return paths;
    const QString moved = paths.takeAt(from);
    // The clamp uses the size after the removal, so the highest target is the end. From a, b, c,
    // d, moving 0 to 2 leaves b, c, d and gives b, c, a, d; a target of 9 becomes 3 and puts a
    // last.
    paths.insert(std::clamp(to, 0, int(paths.size())), moved);
    return paths;
}

void MediaPlaylistsController::reorder(const QString& id, int from, int to)
{
    editPlaylist(id, [from, to](const MediaPlaylist& playlist) {
        return playlist.withPaths(reordered(playlist.paths, from, to));
    });
}

void MediaPlaylistsController::forget(const QString& path)
{
    edit([path](const QList<MediaPlaylist>& lists) -> std::optional<QList<MediaPlaylist>> {
        if (std::none_of(lists.begin(), lists.end(), [&](const MediaPlaylist& p) { return p.paths.contains(path); }))
            return std::nullopt;
        QList<MediaPlaylist> next = lists;
        for (MediaPlaylist& playlist : next)
            playlist.paths.removeAll(path);
        return next;
    });
}

const Provider<PlaylistStore>& playlistStoreProvider()
{
    static const Provider<PlaylistStore> provider(
        QStringLiteral("playlistStore"),
        [](Ref& ref) {
            auto store = std::make_shared<PlaylistStore>(ref.watch(mediaLibraryProvider())->folder());
            // The callback holds its own pointer to the store, so the store still exists when the
            // provider is disposed and the waiting save is written.
            ref.onDispose([store] { store->flush(); });
            return store;
        },
        {mediaLibraryProvider()});
    return provider;
}

const Provider<MediaPlaylistsController>& mediaPlaylistsProvider()
{
    static const Provider<MediaPlaylistsController> provider(
        QStringLiteral("mediaPlaylists"),
        [](Ref& ref) {
            auto controller = std::make_shared<MediaPlaylistsController>(ref.watch(playlistStoreProvider()));
            // Runs without being awaited: readers get the controller straight away, with no lists
            // until the load ends.
            runDetached(controller->build());
            return controller;
        },
        {playlistStoreProvider()});
    return provider;
}

} // namespace sorel
