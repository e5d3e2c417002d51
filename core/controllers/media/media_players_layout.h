// The rules of the media page's audio and video panels that are not drawing: which tracks the audio panel lists
// for a source and a filter, where a dragged row of a playlist lands among its stored paths, and which parts of
// the panels and bars a width leaves room for.
#pragma once

#include "core/app/providers.h"
#include "core/models/media/media_item.h"
#include "core/models/media/media_playlist.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace sorel {

struct AudioPanelList {
    QList<MediaItem> tracks;
    // The chosen playlist; none for all audio files (no choice, or a playlist deleted since).
    std::optional<MediaPlaylist> playlist;
    // The playlist's name, or "Tous les audios" (translated).
    QString sourceName;
    // The trimmed filter is not empty.
    bool filtered = false;
};

// A chosen playlist lists its paths in order, those the library holds; otherwise all `audios` as listed. A
// non-blank filter keeps the names (lower-cased) holding it (trimmed, lower-cased).
AudioPanelList audioPanelList(const QList<MediaItem>& audios, const QList<MediaPlaylist>& playlists,
                              const std::optional<QString>& sourceId, const QString& filter);

// A shown row of a playlist dragged from `from` to `to`: the same move among the playlist's stored paths, which may
// hold paths the library lost (not shown). None when a row is out of range.
std::optional<std::pair<int, int>> storedMove(const QStringList& storedPaths, const QList<MediaItem>& shown, int from,
                                              int to);

struct AudioPanelLayout {
    bool sources = false; // the sources list beside the tracks (else the chips above them)
    bool queue = false;   // the queue panel at the right
};
// 900 and wider: the sources list; the queue panel too from 1150 while shown and a file is open.
AudioPanelLayout audioPanelLayout(double width, bool queueShown, bool fileOpen);

// The audio player bar stands in one row from 1100 wide.
inline bool audioPlayerBarOneRow(double width)
{
    return width >= 1100;
}

// What the video control bar shows at a width.
struct VideoControls {
    bool previousNext = false;
    bool repeat = false;
    bool rate = false;
    bool volume = false;     // the volume control (slider and mute)
    bool muteAlone = false;  // the mute button instead
    bool projection = false; // never in full screen
    bool projectionButton = false; // the labelled button rather than the icon
    bool fullScreen = false;
};
VideoControls videoControlsAt(double width, bool fullScreen);

// The audio panel's source: a playlist's id, or none for all audio files. Kept for the profile's scope.
class AudioSourceChoice : public StateNotifier<std::optional<QString>> {
public:
    using StateNotifier::StateNotifier;
    void choose(std::optional<QString> id) { setState(std::move(id)); }
};
// Whether the audio panel shows its queue; on at first. Kept for the profile's scope.
class QueueShown : public StateNotifier<bool> {
public:
    QueueShown()
        : StateNotifier(true)
    {
    }
    void toggle() { setState(!state()); }
};
const Provider<AudioSourceChoice>& audioSourceProvider();
const Provider<QueueShown>& queueShownProvider();

} // namespace sorel
