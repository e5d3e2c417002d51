// What the media pages show of the profile's media library: its three lists, a busy flag during an import, the
// one-line report of the last import and a revision that tells the pages to reload thumbnails. It imports picked
// files, adopts downloaded ones, removes files, makes the missing video thumbnails after the lists are known,
// and turns a library file or the plain colour into the projection background.
#pragma once

#include "core/app/providers.h"
#include "core/models/media/media_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class MediaLibrary;
class MediaPlaylistsController;
class ProjectionController;
struct ProjectionSettings;

struct MediaState {
    QList<MediaItem> images;
    QList<MediaItem> videos;
    QList<MediaItem> audios;
    // True between the two publications of one import.
    bool busy = false;
    // The report of the last import, shown once; every other change clears it.
    std::optional<QString> message;
    // 0 after each build, one more at every change of the lists or of a thumbnail.
    int revision = 0;

    const QList<MediaItem>& itemsOf(MediaKind kind) const;
    // The same lists, with the message cleared: the copies every change but an import's end makes.
    MediaState withList(MediaKind kind, QList<MediaItem> items) const;
    MediaState withBusy(bool value) const;
    MediaState withRevision(int value) const;
};

// None until the first build has listed the library.
class MediaController : public StateNotifier<std::optional<MediaState>> {
public:
    // `playlists` (may be null) loses the paths of removed audio files.
    MediaController(std::shared_ptr<MediaLibrary> library, ProjectionController& projection,
                    std::shared_ptr<MediaPlaylistsController> playlists, QObject* parent = nullptr);

    // Lists images, videos and audio files, publishes them (revision 0, not busy), then makes the missing
    // thumbnails of the videos on a later turn of the event loop.
    QCoro::Task<void> build();
    // Adds the files one by one; a file that fails becomes a line of the report, never the end of the import.
    // Ends once the new lists are published; the thumbnails of the added videos follow.
    QCoro::Task<void> importFiles(QStringList paths);
    // Moves a downloaded file into the library and lists its kind again; errors reach the caller unchanged.
    QCoro::Task<MediaItem> adoptDownloaded(QString downloaded, MediaKind kind, QString title, QString extension);
    // A file that is the projection background (image or video, whatever the background kind) gives way to the
    // colour; an audio file leaves the audio player and every playlist; then the file and its thumbnail are deleted and the lists
    // built again. A file that cannot be deleted stops it with that error.
    QCoro::Task<void> remove(MediaItem item);
    // What removing an audio file tells the library's audio player (its `forget`), set by the provider.
    void setForgetAudio(std::function<void(const MediaItem&)> forget) { forgetAudio_ = std::move(forget); }
    // The image or video becomes the background, the background layer shows and projection goes live.
    void useAsBackground(const MediaItem& item);
    // The plain colour again; the colour and the image and video kept in the settings stay as they were.
    void useColorBackground();
    void setBackground(const std::function<ProjectionSettings(const ProjectionSettings&)>& change);

    // "{n} fichier(s) ajouté(s) à la médiathèque." and "Non ajouté : {liste}.", those that apply, joined by one
    // space; empty when nothing was asked.
    static QString importReport(int added, const QStringList& failures);

private:
    QCoro::Task<void> makeThumbnails(QList<MediaItem> videos);
    void bump();
    MediaState current() const;

    std::shared_ptr<MediaLibrary> library_;
    ProjectionController& projection_;
    std::shared_ptr<MediaPlaylistsController> playlists_;
    std::function<void(const MediaItem&)> forgetAudio_;
};

// Lives as long as the profile's scope (it is not disposed when no page watches it).
const Provider<MediaController>& mediaControllerProvider();

} // namespace sorel
