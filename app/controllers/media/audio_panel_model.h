// The media page's audio panel as its view sees it: the listed tracks for the chosen source and the filter (with
// the open file marked), the count of all audio files, the sources, and the layout the panel's width leaves room
// for. Playing goes to the library audio player; the source and the queue's visibility live in the profile's scope.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

namespace sorel {
class AudioSourceChoice;
class LibraryAudioController;
class MediaController;
class MediaPlaylistsController;
class ProviderScope;
class QueueShown;
} // namespace sorel

namespace sorel::app {

class AudioPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    // {name, path, number, current, playing}
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int audioCount READ audioCount NOTIFY changed)
    Q_PROPERTY(bool filtered READ filtered NOTIFY changed)
    Q_PROPERTY(QString sourceId READ sourceId NOTIFY changed)
    // {id, name, count, selected}
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY changed)
    // The playlists a track's menu adds to: all but the shown one. {id, name}
    Q_PROPERTY(QVariantList addTargets READ addTargets NOTIFY changed)
    // "Ajouter les audios affichés à une liste": playlists exist, tracks are shown, all audios are.
    Q_PROPERTY(bool bulkAdd READ bulkAdd NOTIFY changed)
    // A playlist is shown without a filter: its rows can be dragged.
    Q_PROPERTY(bool reorderable READ reorderable NOTIFY changed)
    Q_PROPERTY(bool queueShown READ queueShown NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The empty state's title and text when no track is listed.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
public:
    explicit AudioPanelModel(ProviderScope* scope, QObject* parent = nullptr);
    ~AudioPanelModel() override;

    QString filter() const { return filter_; }
    void setFilter(const QString& filter);
    QVariantList tracks() const;
    QString title() const;
    int audioCount() const;
    bool filtered() const;
    QString sourceId() const;
    QVariantList playlists() const;
    QVariantList addTargets() const;
    bool reorderable() const;
    bool bulkAdd() const;
    bool queueShown() const;
    bool loaded() const;
    QString emptyTitle() const;
    QString emptyText() const;

    // The sources list beside the tracks at this width (else the chips above them).
    Q_INVOKABLE bool sourcesBeside(double width) const;
    // The queue panel at the right at this width.
    Q_INVOKABLE bool queueBeside(double width) const;
    // An empty id: all audio files.
    Q_INVOKABLE void chooseSource(const QString& id);
    Q_INVOKABLE void toggleQueue();
    // A tap on a row: the open file plays or pauses, another plays the listed tracks from it.
    Q_INVOKABLE void playRow(int row);
    Q_INVOKABLE void playAll();

    // Playlist editing. A new list from the sources is chosen; one made from a track's menu is not.
    Q_INVOKABLE void createPlaylist(const QString& name);
    Q_INVOKABLE void createPlaylistWith(const QString& name, const QString& path);
    Q_INVOKABLE void renamePlaylist(const QString& id, const QString& name);
    Q_INVOKABLE void deletePlaylist(const QString& id);
    // The text of the deletion's confirmation.
    Q_INVOKABLE QString deletionText(const QString& id) const;
    // The playlist's paths the library holds, played from the first under its name.
    Q_INVOKABLE void playPlaylist(const QString& id);
    // Adds the track and returns the snack message, shown even when the list held it already.
    Q_INVOKABLE QString addTrack(const QString& id, const QString& path);
    // Every shown track (only the matches of a filter).
    Q_INVOKABLE void addShown(const QString& id);
    // The track out of the shown playlist, found by path among its stored paths.
    Q_INVOKABLE void removeFromPlaylist(const QString& path);
    // Out of the library at once: the player, the queue and every playlist let it go.
    Q_INVOKABLE void removeFromLibrary(const QString& path);
    // A dropped row of the shown playlist, moved among its stored paths (which may hold files the library lost).
    Q_INVOKABLE void moveRow(int from, int to);

signals:
    void changed();

private:
    void refresh();

    std::shared_ptr<MediaController> media_;
    std::shared_ptr<MediaPlaylistsController> playlists_;
    std::shared_ptr<LibraryAudioController> audio_;
    std::shared_ptr<AudioSourceChoice> source_;
    std::shared_ptr<QueueShown> queue_;
    QString filter_;
};

} // namespace sorel::app
