/*
 * Publishes the media library's lists as immutable-style copies of one state and runs the slow
 * file work in coroutines. Adding or removing files goes to the library first, then the lists are
 * read again and published, and thumbnails for videos are made afterwards, each change bumping the
 * revision. The controller may be destroyed while a coroutine is suspended, so the coroutines hold
 * their own pointer to the library and check a QPointer before touching members again. Background
 * changes bypass this state and go straight to the projection controller.
 */
#include "core/controllers/media/media_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/media/media_playlists_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/services/media/media_library.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace sorel {

const QList<MediaItem>& MediaState::itemsOf(MediaKind kind) const
{
    switch (kind) {
    case MediaKind::image:
        return images;
    case MediaKind::video:
        return videos;
    case MediaKind::audio:
        break;
    }
    return audios;
}

// Replaces one list and keeps the other two, the busy flag and the revision; a caller that wants
// pages to reload must raise the revision itself.
MediaState MediaState::withList(MediaKind kind, QList<MediaItem> items) const
{
    MediaState copy = *this;
    copy.message.reset();
    switch (kind) {
    case MediaKind::image:
        copy.images = std::move(items);
        break;
    case MediaKind::video:
        copy.videos = std::move(items);
        break;
    case MediaKind::audio:
        copy.audios = std::move(items);
        break;
    }
    return copy;
}

MediaState MediaState::withBusy(bool value) const
{
    MediaState copy = *this;
    copy.message.reset();
    copy.busy = value;
    return copy;
}

MediaState MediaState::withRevision(int value) const
{
    MediaState copy = *this;
    copy.message.reset();
    copy.revision = value;
    return copy;
}

MediaController::MediaController(std::shared_ptr<MediaLibrary> library, ProjectionController& projection,
                                 std::shared_ptr<MediaPlaylistsController> playlists, QObject* parent)
    : StateNotifier(std::nullopt, parent)
    , library_(std::move(library))
    , projection_(projection)
    , playlists_(std::move(playlists))
{
}

// Stands in with empty lists at revision 0 until the first build has published, so an import or
// adoption can start before that.
MediaState MediaController::current() const
{
    return state().value_or(MediaState());
}

// With 2 added and one failure the two sentences are joined; with 0 added only the failures are
// reported.
QString MediaController::importReport(int added, const QStringList& failures)
{
    QStringList sentences;
    if (added > 0)
        sentences << sorel::tr(QStringLiteral("{n} fichier(s) ajouté(s) à la médiathèque."), {{QStringLiteral("n"), added}});
    if (!failures.isEmpty())
        sentences << sorel::tr(QStringLiteral("Non ajouté : {liste}."),
                        {{QStringLiteral("liste"), failures.join(QStringLiteral(", "))}});
    return sentences.join(u' ');
}

namespace {
// The three lists, read side by side on workers and published together.
QCoro::Task<MediaState> listedState(std::shared_ptr<MediaLibrary> library)
{
    // QCoro tasks start running when created, so all three listings are under way before the first
    // one is awaited.
    QCoro::Task<QList<MediaItem>> images = library->list(MediaKind::image);
    QCoro::Task<QList<MediaItem>> videos = library->list(MediaKind::video);
    QCoro::Task<QList<MediaItem>> audios = library->list(MediaKind::audio);
    MediaState listed;
    listed.images = co_await std::move(images);
    listed.videos = co_await std::move(videos);
    listed.audios = co_await std::move(audios);
    co_return listed;
}
} // namespace

QCoro::Task<void> MediaController::build()
{
    const QPointer<MediaController> self(this);
    const MediaState listed = co_await listedState(library_);
    // The controller can be gone by the time the listing ends; nothing of `this` may be used
    // before this check.
    if (!self)
        co_return;
    setState(listed);
    // Passing `this` as context cancels the call if the controller is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [this, videos = listed.videos] { runDetached(makeThumbnails(videos)); });
}

// The paths are taken by value because the coroutine outlives the caller's argument once it
// suspends.
QCoro::Task<void> MediaController::importFiles(QStringList paths)
{
    const QPointer<MediaController> self(this);
    // A copy of the pointer keeps the library alive for the loop, which goes on adding files even
    // if the controller is destroyed meanwhile.
    const std::shared_ptr<MediaLibrary> library = library_;
    const MediaState base = current();
    setState(base.withBusy(true));
    QList<MediaItem> added;
    QStringList failures;
    for (const QString& path : paths) {
        QString reason;
        // The try block covers a single file, so a failure is noted as "name (reason)" and the
        // loop moves on; `continue` skips that note on success.
        try {
            added.append(co_await library->add(path));
            continue;
        } catch (const SorelError& error) {
            reason = error.message();
        } catch (const std::exception& error) {
            reason = QString::fromLocal8Bit(error.what());
        }
        failures << QStringLiteral("%1 (%2)").arg(QFileInfo(path).fileName(), reason);
    }
    // The freshly listed state has `busy` false, so publishing it also ends the busy mark set
    // above.
    MediaState next = co_await listedState(library);
    if (!self)
        co_return;
    next.revision = base.revision + 1;
    next.message = importReport(int(added.size()), failures);
    setState(next);
    QList<MediaItem> videos;
    for (const MediaItem& item : added)
        if (item.kind == MediaKind::video)
            videos.append(item);
    runDetached(makeThumbnails(videos));
}

QCoro::Task<MediaItem> MediaController::adoptDownloaded(QString downloaded, MediaKind kind, QString title,
                                                         QString extension)
{
    const QPointer<MediaController> self(this);
    const std::shared_ptr<MediaLibrary> library = library_;
    MediaItem item = co_await library->adopt(std::move(downloaded), kind, std::move(title), std::move(extension));
    QList<MediaItem> listed = co_await library->list(kind);
    // The file is already in the library, so the caller still gets its item when there is no
    // controller left to publish the list.
    if (!self)
        co_return item;
    // Read after both waits, so that whatever was published during them is carried into the new
    // state.
    const MediaState base = current();
    setState(base.withList(kind, std::move(listed)).withRevision(base.revision + 1));
    if (kind == MediaKind::video)
        runDetached(makeThumbnails({item}));
    co_return item;
}

// Handles the videos one after another and publishes after each changed thumbnail, so pages can
// show them as they come. An existing thumbnail file is only shrunk if need be; a missing one is
// made.
QCoro::Task<void> MediaController::makeThumbnails(QList<MediaItem> videos)
{
    const QPointer<MediaController> self(this);
    const std::shared_ptr<MediaLibrary> library = library_;
    for (const MediaItem& item : videos) {
        bool changed = false;
        if (QFileInfo(item.thumbnail()).isFile())
            changed = co_await library->shrinkExistingThumbnail(item);
        else
            changed = co_await library->ensureThumbnail(item);
        // Checked after each wait and before `bump`; a destroyed controller also ends the work on
        // the remaining videos.
        if (!self)
            co_return;
        if (changed)
            bump();
    }
}

void MediaController::bump()
{
    // Before the first build there is no state to revise, and publishing an empty one would look
    // like an empty library.
    if (state())
        setState(state()->withRevision(state()->revision + 1));
}

// References to the file are dropped before it is deleted: first the projection background, then
// the audio player, then the playlists.
QCoro::Task<void> MediaController::remove(MediaItem item)
{
    const QPointer<MediaController> self(this);
    const std::shared_ptr<MediaLibrary> library = library_;
    const ProjectionSettings& settings = projection_.state().settings;
    // Both paths are compared whatever the background kind, since the settings keep the image and
    // the video side by side.
    if (settings.bgImage == item.path || settings.bgVideo == item.path)
        useColorBackground();
    if (item.kind == MediaKind::audio && forgetAudio_)
        forgetAudio_(item);
    if (item.kind == MediaKind::audio && playlists_)
        playlists_->forget(item.path);
    // An error here leaves the coroutine at once, so the lists are not built again.
    co_await library->remove(item);
    if (self)
        co_await build();
}

// Anything that is not an image is set as a video, so callers must not pass an audio item. The
// settings change before the layer is shown and projection goes live.
void MediaController::useAsBackground(const MediaItem& item)
{
    setBackground([item](const ProjectionSettings& settings) {
        ProjectionSettings next = settings;
        if (item.kind == MediaKind::image) {
            next.background = ProjectionBackground::image;
            next.bgImage = item.path;
        } else {
            next.background = ProjectionBackground::video;
            next.bgVideo = item.path;
        }
        return next;
    });
    projection_.showBackground();
    projection_.ensureLive();
}

void MediaController::useColorBackground()
{
    setBackground([](const ProjectionSettings& settings) {
        ProjectionSettings next = settings;
        next.background = ProjectionBackground::color;
        return next;
    });
}

// `change` receives the current settings and returns the next ones, so fields it does not set keep
// their values.
void MediaController::setBackground(const std::function<ProjectionSettings(const ProjectionSettings&)>& change)
{
    projection_.updateSettings(change);
}

const Provider<MediaController>& mediaControllerProvider()
{
    static const Provider<MediaController> provider(
        QStringLiteral("mediaController"),
        [](Ref& ref) {
            std::shared_ptr<ProjectionController> projection = ref.read(projectionControllerProvider());
            auto controller = std::make_shared<MediaController>(ref.watch(mediaLibraryProvider()), *projection,
                                                                ref.read(mediaPlaylistsProvider()));
            // Held weakly so that the callback does not keep the audio player alive; once the
            // player is gone there is nothing to forget.
            const std::weak_ptr<LibraryAudioController> audio = ref.read(libraryAudioProvider());
            controller->setForgetAudio([audio](const MediaItem& item) {
                if (const std::shared_ptr<LibraryAudioController> player = audio.lock())
                    player->forget(item);
            });
            runDetached(controller->build());
            // The controller holds the projection only by reference. This pointer's deleter does
            // nothing itself, but its captures keep both the controller and the projection alive
            // for as long as anyone holds the result.
            return std::shared_ptr<MediaController>(controller.get(), [controller, projection](MediaController*) {});
        },
        {mediaLibraryProvider(), projectionControllerProvider()});
    return provider;
}

} // namespace sorel
