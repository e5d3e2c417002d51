/*
 * Presents the library's videos and the video player's state to a view, and passes the view's
 * commands back to the controllers. Getters compute their result from the controllers' current
 * state on each read, and a change in the player, the media library or the projection goes out as
 * the single `changed` signal. The one thing remembered here is the sequence of paths last given
 * to the player, with which `followList` keeps the player's list in step with the library.
 * Controllers are null-checked before use, so without one the getters return a fallback and the
 * commands do nothing.
 */
#include "app/controllers/library/library_video_model.h"

#include "app/app/read_optional.h"
#include "core/app/translations.h"
#include "core/controllers/library/library_video_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/media/media_page.h"
#include "core/controllers/media/media_players_layout.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/error.h"
#include "core/services/media/library_player.h"
#include "core/session/projection_providers.h"

namespace sorel::app {
namespace {

// Gives an empty list while there is no controller or its state holds no value yet, so callers can
// loop without checks.
QList<MediaItem> videosOf(const std::shared_ptr<MediaController>& media)
{
    return media && media->state() ? media->state()->videos : QList<MediaItem>();
}

} // namespace

LibraryVideoModel::LibraryVideoModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , media_(readOptional(scope, mediaControllerProvider()))
    , projection_(readOptional(scope, projectionControllerProvider()))
    , video_(readOptional(scope, libraryVideoProvider()))
{
    if (video_) {
        // Paired with the `release` in the destructor. Both depend on the same test of `video_`,
        // which is set once, so each hold is let go exactly once.
        video_->hold();
        connect(video_.get(), &StateNotifierBase::stateChanged, this, &LibraryVideoModel::changed);
    }
    if (media_)
        connect(media_.get(), &StateNotifierBase::stateChanged, this, [this] {
            // The player gets the new list first, so getters that run on `changed` read the state
            // left after that update.
            followList();
            emit changed();
        });
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &LibraryVideoModel::changed);
    // The connections above report later changes only; a list that is already loaded when the
    // model is made has to be passed on here.
    followList();
}

LibraryVideoModel::~LibraryVideoModel()
{
    if (video_)
        video_->release();
}

void LibraryVideoModel::followList()
{
    // The state keeps its previous lists while the library is listed again.
    if (!video_ || !media_ || !media_->state())
        return;
    const QList<MediaItem> videos = media_->state()->videos;
    QStringList paths;
    for (const MediaItem& item : videos)
        paths << item.path;
    // Only paths and their order count, so a new thumbnail for the same files does not reach the
    // player. `listedPaths_` starts empty: a library that is empty from the start sends nothing,
    // while going from one video to none does send the empty list.
    if (paths == listedPaths_)
        return;
    // Recorded before the call, so that a nested call of this method during `updateList` would
    // find equal paths and stop.
    listedPaths_ = paths;
    video_->updateList(videos);
}

QVariantList LibraryVideoModel::videos() const
{
    const QString open = video_ && video_->state().item ? video_->state().item->path : QString();
    const bool background = projection_ && projection_->state().settings.background == ProjectionBackground::video;
    // `bgVideo` is read only while the background is a video, because the setting can keep its
    // path after another kind is chosen: `MediaPageModel::chooseColor`, for one, changes just the
    // kind and the colour.
    const QString projectedPath = background ? projection_->state().settings.bgVideo : QString();
    QVariantList rows;
    for (const MediaItem& item : videosOf(media_))
        rows.append(QVariantMap{{QStringLiteral("name"), item.name()},
                                {QStringLiteral("path"), item.path},
                                {QStringLiteral("thumbnail"), pictureSource(item.thumbnail())},
                                {QStringLiteral("current"), item.path == open},
                                {QStringLiteral("projected"), !projectedPath.isEmpty() && item.path == projectedPath}});
    return rows;
}

int LibraryVideoModel::videoCount() const { return int(videosOf(media_).size()); }
bool LibraryVideoModel::loaded() const { return video_ && video_->state().item.has_value(); }
bool LibraryVideoModel::playing() const { return video_ && video_->state().playing; }

bool LibraryVideoModel::projected() const
{
    // `loaded` must stay first: it proves that `video_` and its item exist, and the last
    // comparison dereferences both.
    return loaded() && projection_ && projection_->state().settings.background == ProjectionBackground::video
        && projection_->state().settings.bgVideo == video_->state().item->path;
}

QString LibraryVideoModel::title() const
{
    if (!video_)
        return {};
    if (video_->state().error)
        return boundedText(*video_->state().error);
    return loaded() ? video_->state().item->name() : QString();
}

bool LibraryVideoModel::errorShown() const { return video_ && video_->state().error.has_value(); }
// The division comes before the conversion to double, so an integer count loses its fraction:
// 1234567 microseconds give 1234 milliseconds. `duration` works the same way.
double LibraryVideoModel::position() const { return video_ ? double(video_->state().position.count() / 1000) : 0; }
double LibraryVideoModel::duration() const { return video_ ? double(video_->state().duration.count() / 1000) : 0; }
double LibraryVideoModel::volume() const { return video_ ? video_->state().volume : 100; }
bool LibraryVideoModel::muted() const { return video_ && video_->state().muted; }
double LibraryVideoModel::rate() const { return video_ ? video_->state().rate : 1; }
int LibraryVideoModel::repeat() const { return video_ ? int(video_->state().repeat) : 0; }

QString LibraryVideoModel::repeatLabel() const
{
    return sorel::tr(playRepeatLabel(video_ ? video_->state().repeat : PlayRepeat::off));
}

QObject* LibraryVideoModel::output() const
{
    return video_ && video_->player() ? video_->player()->videoOutput() : nullptr;
}

void LibraryVideoModel::tapRow(int row)
{
    const QList<MediaItem> videos = videosOf(media_);
    // The row indexes the list as it is now, so a tap that arrives after the list has shrunk is
    // dropped.
    if (!video_ || row < 0 || row >= videos.size())
        return;
    // Compared by path and not by row, so the open video is still recognised after the list has
    // been reordered.
    if (video_->state().item && video_->state().item->path == videos.at(row).path) {
        video_->toggle();
        return;
    }
    video_->openList(videos, row);
}

void LibraryVideoModel::toggle()
{
    if (video_)
        video_->toggle();
}

void LibraryVideoModel::stop()
{
    if (video_)
        video_->stop();
}

void LibraryVideoModel::close()
{
    if (video_)
        video_->close();
}

void LibraryVideoModel::next()
{
    if (video_)
        video_->next();
}

void LibraryVideoModel::previous()
{
    if (video_)
        video_->previous();
}

void LibraryVideoModel::seek(double ms)
{
    // The view counts in milliseconds and the controller in microseconds. Multiplying before the
    // cast keeps fractions: 1.5 becomes 1500.
    if (video_)
        video_->seek(std::chrono::microseconds(qint64(ms * 1000)));
}

void LibraryVideoModel::skip(double ms)
{
    if (video_)
        video_->skip(std::chrono::microseconds(qint64(ms * 1000)));
}

void LibraryVideoModel::setVolume(double volume)
{
    if (video_)
        video_->setVolume(volume);
}

void LibraryVideoModel::toggleMute()
{
    if (video_)
        video_->toggleMute();
}

void LibraryVideoModel::setRate(double rate)
{
    if (video_)
        video_->setRate(rate);
}

void LibraryVideoModel::cycleRepeat()
{
    if (!video_)
        return;
    const PlayRepeat now = video_->state().repeat;
    // Goes from off to one, to all, and back to off, so three calls return to the starting mode.
    video_->setRepeat(now == PlayRepeat::off ? PlayRepeat::one : now == PlayRepeat::one ? PlayRepeat::all : PlayRepeat::off);
}

QVariantMap LibraryVideoModel::controlsAt(double width, bool fullScreen) const
{
    const VideoControls c = videoControlsAt(width, fullScreen);
    return {{QStringLiteral("previousNext"), c.previousNext}, {QStringLiteral("repeat"), c.repeat},
            {QStringLiteral("rate"), c.rate},                 {QStringLiteral("volume"), c.volume},
            {QStringLiteral("muteAlone"), c.muteAlone},       {QStringLiteral("projection"), c.projection},
            {QStringLiteral("projectionButton"), c.projectionButton}, {QStringLiteral("fullScreen"), c.fullScreen}};
}

void LibraryVideoModel::toggleProjection()
{
    if (!media_)
        return;
    // `projected` compares paths, so when a different video is open than the projected one, this
    // test fails and the call below replaces the background instead of removing it.
    if (projected()) {
        media_->useColorBackground();
        return;
    }
    if (loaded())
        media_->useAsBackground(*video_->state().item);
}

} // namespace sorel::app

#include "moc_library_video_model.cpp"
