/*
 * Combines the library's audio files, the playlists, the chosen source and a filter text into the
 * list that the audio panel shows and plays. Derived lists are not stored: getters and commands
 * rebuild them from the current state, mostly through `listOf`, so a row number from the view is
 * resolved by the same rules that produced the row. Only the filter text is held here. A change in
 * it or in one of the five controllers goes out as the single `changed` signal, and playlist edits
 * come back to the view by that route too.
 */
#include "app/controllers/media/audio_panel_model.h"

#include "app/app/read_optional.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/media/media_players_layout.h"
#include "core/controllers/media/media_playlists_controller.h"

namespace sorel::app {
namespace {

// A library that is not loaded and one without audio files both give an empty list here; `loaded`
// looks at the media state itself to tell them apart.
QList<MediaItem> audiosOf(const std::shared_ptr<MediaController>& media)
{
    return media && media->state() ? media->state()->audios : QList<MediaItem>();
}

QList<MediaPlaylist> playlistsOf(const std::shared_ptr<MediaPlaylistsController>& playlists)
{
    return playlists && playlists->state() ? *playlists->state() : QList<MediaPlaylist>();
}

} // namespace

AudioPanelModel::AudioPanelModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , media_(readOptional(scope, mediaControllerProvider()))
    , playlists_(readOptional(scope, mediaPlaylistsProvider()))
    , audio_(readOptional(scope, libraryAudioProvider()))
    , source_(readOptional(scope, audioSourceProvider()))
    , queue_(readOptional(scope, queueShownProvider()))
{
    // Takes a plain QObject pointer so that one lambda serves controllers of different types. The
    // cast is valid only for classes derived from `StateNotifierBase`, so nothing else may be
    // passed. An absent controller arrives as null and is skipped.
    const auto follow = [this](QObject* notifier) {
        if (notifier)
            connect(static_cast<StateNotifierBase*>(notifier), &StateNotifierBase::stateChanged, this,
                    &AudioPanelModel::refresh);
    };
    follow(media_.get());
    follow(playlists_.get());
    follow(source_.get());
    follow(queue_.get());
    // The open file and its playing flag mark a row.
    follow(audio_.get());
}

AudioPanelModel::~AudioPanelModel() = default;

void AudioPanelModel::refresh()
{
    emit changed();
}

void AudioPanelModel::setFilter(const QString& filter)
{
    // The property is both writable and notifying; stopping on equal text keeps a two-way binding
    // in the view from going round in circles.
    if (filter == filter_)
        return;
    filter_ = filter;
    emit changed();
}

namespace {
// The one place where source and filter are applied for the shown list. Without a source
// controller the choice counts as nullopt, the same value `chooseSource` stores for an empty id.
AudioPanelList listOf(const std::shared_ptr<MediaController>& media,
                      const std::shared_ptr<MediaPlaylistsController>& playlists,
                      const std::shared_ptr<AudioSourceChoice>& source, const QString& filter)
{
    return audioPanelList(audiosOf(media), playlistsOf(playlists), source ? source->state() : std::nullopt, filter);
}
} // namespace

QVariantList AudioPanelModel::tracks() const
{
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    const QString open = audio_ && audio_->state().item ? audio_->state().item->path : QString();
    const bool playing = audio_ && audio_->state().playing;
    QVariantList rows;
    for (int i = 0; i < list.tracks.size(); ++i) {
        const MediaItem& item = list.tracks.at(i);
        const bool current = item.path == open;
        // The number is the place in the listed tracks, not in the whole source: a filter that
        // leaves 2 of 40 tracks numbers them 1 and 2.
        rows.append(QVariantMap{{QStringLiteral("name"), item.name()},
                                {QStringLiteral("path"), item.path},
                                {QStringLiteral("number"), i + 1},
                                {QStringLiteral("current"), current},
                                {QStringLiteral("playing"), current && playing}});
    }
    return rows;
}

QString AudioPanelModel::title() const
{
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    // With a filter the name is followed by the number of matches: a source called "Chants" with
    // three of them reads "Chants — 3 résultat(s)" before translation.
    if (!list.filtered)
        return list.sourceName;
    return sorel::tr(QStringLiteral("{source} — {n} résultat(s)"),
                     {{QStringLiteral("source"), list.sourceName}, {QStringLiteral("n"), int(list.tracks.size())}});
}

int AudioPanelModel::audioCount() const { return int(audiosOf(media_).size()); }

// A filter made of blanks alone counts as no filter.
bool AudioPanelModel::filtered() const { return !filter_.trimmed().isEmpty(); }

QString AudioPanelModel::sourceId() const
{
    // Read from the playlist the list was really built on, not from the stored choice, so an empty
    // id means that no playlist is shown, whatever id was chosen earlier.
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    return list.playlist ? list.playlist->id : QString();
}

QVariantList AudioPanelModel::playlists() const
{
    const QString chosen = sourceId();
    QVariantList rows;
    // `count` is the number of stored paths. It can exceed the number of rows shown for the
    // playlist, since a stored path may belong to a file the library no longer holds.
    for (const MediaPlaylist& playlist : playlistsOf(playlists_))
        rows.append(QVariantMap{{QStringLiteral("id"), playlist.id},
                                {QStringLiteral("name"), playlist.name},
                                {QStringLiteral("count"), int(playlist.paths.size())},
                                {QStringLiteral("selected"), playlist.id == chosen}});
    return rows;
}

QVariantList AudioPanelModel::addTargets() const
{
    const QString shown = sourceId();
    QVariantList rows;
    for (const MediaPlaylist& playlist : playlistsOf(playlists_))
        if (playlist.id != shown)
            rows.append(QVariantMap{{QStringLiteral("id"), playlist.id}, {QStringLiteral("name"), playlist.name}});
    return rows;
}

bool AudioPanelModel::reorderable() const
{
    // `moveRow` checks the same two conditions again before it stores anything.
    return !sourceId().isEmpty() && !filtered();
}

bool AudioPanelModel::bulkAdd() const
{
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    return !playlistsOf(playlists_).isEmpty() && !list.tracks.isEmpty() && !list.playlist;
}

// Without a queue controller the queue counts as shown.
bool AudioPanelModel::queueShown() const { return !queue_ || queue_->state(); }

bool AudioPanelModel::loaded() const { return media_ && media_->state().has_value(); }

QString AudioPanelModel::emptyTitle() const
{
    // The filter is tested first, so an empty playlist with a filter typed in reports no result
    // rather than an empty list. `emptyText` keeps the same order, so title and text agree.
    if (filtered())
        return sorel::tr(QStringLiteral("Aucun résultat"));
    return sorel::tr(sourceId().isEmpty() ? QStringLiteral("Aucun audio") : QStringLiteral("Liste vide"));
}

QString AudioPanelModel::emptyText() const
{
    if (filtered())
        return sorel::tr(QStringLiteral("Aucun audio ne correspond au filtre."));
    if (sourceId().isEmpty())
        return sorel::tr(QStringLiteral("Importez des chants, des musiques d'accompagnement ou des prédications."));
    return sorel::tr(QStringLiteral("Ajoutez des audios depuis « Tous les audios » (bouton ⋯ d'un morceau)."));
}

// Both queue arguments are false, so the answer depends on the width alone and does not flip when
// the queue is toggled or a file is opened.
bool AudioPanelModel::sourcesBeside(double width) const { return audioPanelLayout(width, false, false).sources; }

bool AudioPanelModel::queueBeside(double width) const
{
    return audioPanelLayout(width, queueShown(), audio_ && audio_->state().item.has_value()).queue;
}

void AudioPanelModel::chooseSource(const QString& id)
{
    if (source_)
        source_->choose(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

void AudioPanelModel::toggleQueue()
{
    if (queue_)
        queue_->toggle();
}

void AudioPanelModel::playRow(int row)
{
    if (!audio_)
        return;
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    if (row < 0 || row >= list.tracks.size())
        return;
    // Only the path is compared: tapping the open file while another source is shown toggles it
    // and does not hand the shown list to the player.
    if (audio_->state().item && audio_->state().item->path == list.tracks.at(row).path) {
        audio_->toggle();
        return;
    }
    runDetached(audio_->playList(list.tracks, list.sourceName, row));
}

void AudioPanelModel::playAll()
{
    if (!audio_)
        return;
    // An active filter limits playback to the matches.
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    runDetached(audio_->playList(list.tracks, list.sourceName, 0));
}

void AudioPanelModel::createPlaylist(const QString& name)
{
    if (!playlists_)
        return;
    const QString id = playlists_->create(name);
    chooseSource(id);
}

void AudioPanelModel::createPlaylistWith(const QString& name, const QString& path)
{
    if (playlists_)
        playlists_->create(name, {path});
}

void AudioPanelModel::renamePlaylist(const QString& id, const QString& name)
{
    if (playlists_)
        playlists_->rename(id, name);
}

void AudioPanelModel::deletePlaylist(const QString& id)
{
    if (playlists_)
        playlists_->remove(id);
}

namespace {
// Returns a copy because `playlistsOf` yields a temporary that is gone when the loop ends. The
// first match wins, and nullopt stands for an unknown id.
std::optional<MediaPlaylist> playlistOf(const std::shared_ptr<MediaPlaylistsController>& playlists, const QString& id)
{
    for (const MediaPlaylist& playlist : playlistsOf(playlists))
        if (playlist.id == id)
            return playlist;
    return std::nullopt;
}
} // namespace

QString AudioPanelModel::deletionText(const QString& id) const
{
    const std::optional<MediaPlaylist> playlist = playlistOf(playlists_, id);
    return sorel::tr(QStringLiteral("La liste « {nom} » sera supprimée (les audios restent dans la médiathèque)."),
                     {{QStringLiteral("nom"), playlist ? playlist->name : QString()}});
}

void AudioPanelModel::playPlaylist(const QString& id)
{
    if (!audio_)
        return;
    // Built for the given id with an empty filter instead of through `listOf`, so neither the
    // chosen source nor the typed filter affects what is played, and the panel goes on showing its
    // own source.
    const AudioPanelList list = audioPanelList(audiosOf(media_), playlistsOf(playlists_), id, QString());
    // The playlist test keeps tracks from being played when the id leads to no playlist.
    if (!list.playlist || list.tracks.isEmpty())
        return;
    runDetached(audio_->playList(list.tracks, list.sourceName, 0));
}

QString AudioPanelModel::addTrack(const QString& id, const QString& path)
{
    if (playlists_)
        playlists_->add(id, {path});
    // The item is built from the path just to derive its display name, so no lookup in the library
    // is needed.
    return sorel::tr(QStringLiteral("« {nom} » ajouté à la liste."),
                     {{QStringLiteral("nom"), MediaItem{path, MediaKind::audio, {}}.name()}});
}

void AudioPanelModel::addShown(const QString& id)
{
    if (!playlists_)
        return;
    // The paths are gathered first and handed over in one call, so the controller receives one
    // edit instead of one for each track.
    QStringList paths;
    for (const MediaItem& item : listOf(media_, playlists_, source_, filter_).tracks)
        paths << item.path;
    playlists_->add(id, paths);
}

void AudioPanelModel::removeFromPlaylist(const QString& path)
{
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    if (!playlists_ || !list.playlist)
        return;
    // `removeAt` needs the position among the stored paths, not the visible row. With stored paths
    // a, x, b, where x has left the library, b is row 1 but index 2. If a path is stored twice,
    // the first one goes.
    const int index = int(list.playlist->paths.indexOf(path));
    if (index >= 0)
        playlists_->removeAt(list.playlist->id, index);
}

void AudioPanelModel::removeFromLibrary(const QString& path)
{
    if (!media_)
        return;
    // A path that matches no audio file ends the loop without any effect.
    for (const MediaItem& item : audiosOf(media_))
        if (item.path == path) {
            runDetached(media_->remove(item));
            return;
        }
}

void AudioPanelModel::moveRow(int from, int to)
{
    const AudioPanelList list = listOf(media_, playlists_, source_, filter_);
    // A filter hides rows, so neighbours on screen need not be neighbours in the playlist, and a
    // drop between them has no clear stored position.
    if (!playlists_ || !list.playlist || list.filtered)
        return;
    // `from` and `to` count visible rows, while `reorder` works on the stored paths, which may
    // include files without a row. `storedMove` translates between the two, and an empty result
    // means there is nothing to store.
    if (const std::optional<std::pair<int, int>> move = storedMove(list.playlist->paths, list.tracks, from, to))
        playlists_->reorder(list.playlist->id, move->first, move->second);
}

} // namespace sorel::app

#include "moc_audio_panel_model.cpp"
