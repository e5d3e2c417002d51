/*
 * Works out what the audio panel lists, where a dragged row lands in the stored playlist, and
 * which parts of the panels and bars fit a width. The functions depend on nothing but their
 * arguments, so the same input gives the same layout or list. The two providers at the end hold
 * the choices that serve as such input: the audio source and whether the queue shows.
 */
#include "core/controllers/media/media_players_layout.h"

#include "core/app/translations.h"
#include "core/session/profile_providers.h"

#include <QHash>

namespace sorel {

AudioPanelList audioPanelList(const QList<MediaItem>& audios, const QList<MediaPlaylist>& playlists,
                              const std::optional<QString>& sourceId, const QString& filter)
{
    AudioPanelList list;
    if (sourceId)
        for (const MediaPlaylist& playlist : playlists)
            if (playlist.id == *sourceId) {
                list.playlist = playlist;
                break;
            }
    if (list.playlist) {
        // Holds pointers into `audios`, which outlives this block, so items are copied once, when
        // they join the tracks. The loop below follows the playlist's paths, which keeps its
        // order; a path the library lacks yields a null pointer and is left out.
        QHash<QString, const MediaItem*> byPath;
        for (const MediaItem& item : audios)
            byPath.insert(item.path, &item);
        for (const QString& path : list.playlist->paths)
            if (const MediaItem* item = byPath.value(path))
                list.tracks.append(*item);
        list.sourceName = list.playlist->name;
    } else {
        list.tracks = audios;
        list.sourceName = sorel::tr(QStringLiteral("Tous les audios"));
    }
    const QString needle = filter.trimmed().toLower();
    list.filtered = !needle.isEmpty();
    if (list.filtered) {
        QList<MediaItem> kept;
        for (const MediaItem& item : list.tracks)
            if (item.name().toLower().contains(needle))
                kept.append(item);
        list.tracks = std::move(kept);
    }
    return list;
}

std::optional<std::pair<int, int>> storedMove(const QStringList& storedPaths, const QList<MediaItem>& shown, int from,
                                              int to)
{
    if (from < 0 || from >= shown.size() || to < 0 || to >= shown.size())
        return std::nullopt;
    // Rows are matched by path because hidden paths shift the numbering. With a, x, b, c stored
    // and x not shown, dragging shown row 0 to 1 gives 0 and 2; taking a out and inserting it at 2
    // stores x, b, a, c, shown as b, a, c.
    const int storedFrom = int(storedPaths.indexOf(shown.at(from).path));
    const int storedTo = int(storedPaths.indexOf(shown.at(to).path));
    if (storedFrom < 0 || storedTo < 0)
        return std::nullopt;
    return std::pair{storedFrom, storedTo};
}

AudioPanelLayout audioPanelLayout(double width, bool queueShown, bool fileOpen)
{
    AudioPanelLayout layout;
    layout.sources = width >= 900;
    layout.queue = layout.sources && queueShown && fileOpen && width >= 1150;
    return layout;
}

VideoControls videoControlsAt(double width, bool fullScreen)
{
    VideoControls controls;
    controls.previousNext = width >= 320;
    controls.repeat = width >= 420;
    controls.rate = width >= 680;
    controls.volume = width >= 600;
    // Takes over where the full volume control no longer fits: at 500 wide the mute button stands
    // alone, from 600 the volume control replaces it, and below 260 neither shows.
    controls.muteAlone = !controls.volume && width >= 260;
    controls.projection = !fullScreen && width >= 200;
    // Built on `projection`, so full screen drops the labelled button as well, however wide the
    // bar is.
    controls.projectionButton = controls.projection && width >= 520;
    controls.fullScreen = width >= 160;
    return controls;
}

const Provider<AudioSourceChoice>& audioSourceProvider()
{
    static const Provider<AudioSourceChoice> provider(
        QStringLiteral("audioSource"), [](Ref&) { return std::make_shared<AudioSourceChoice>(); },
        {mediaLibraryProvider()});
    return provider;
}

const Provider<QueueShown>& queueShownProvider()
{
    static const Provider<QueueShown> provider(
        QStringLiteral("queueShown"), [](Ref&) { return std::make_shared<QueueShown>(); }, {mediaLibraryProvider()});
    return provider;
}

} // namespace sorel
