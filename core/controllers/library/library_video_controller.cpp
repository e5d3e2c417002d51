/*
 * Plays the media library's videos through one player that is made on the first open, and mirrors
 * what the player reports into a published state. Opening a list fills the queue, whose current
 * item goes to `open`; the player's callbacks then bring playing, duration, position, completion
 * and errors back through `publish`. Volume, mute, rate and repeat live in the state, so they can
 * be set before a player exists and are applied on the next open. Once playback is off and no view
 * holds the controller, the player, queue and state are all dropped. The provider at the end ties
 * this to the projection and the library audio.
 */
#include "core/controllers/library/library_video_controller.h"

#include "core/app/translations.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/models/media/media_transport.h"
#include "core/services/audio/audio_output.h"
#include "core/services/media/library_player.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <cstdlib>

namespace sorel {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

std::optional<QString> backgroundVideoOf(const ProjectionState& state)
{
    // `bgVideo` counts only under the video kind; with any other background its value is ignored.
    if (state.settings.background != ProjectionBackground::video)
        return std::nullopt;
    return state.settings.bgVideo;
}

} // namespace

LibraryVideoController::LibraryVideoController(Collaborators collaborators,
                                               std::shared_ptr<LibraryVideoPlaying> playing, QObject* parent)
    : StateNotifier(LibraryVideoState{}, parent)
    , with_(std::move(collaborators))
    , playingName_(std::move(playing))
{
}

LibraryVideoController::~LibraryVideoController()
{
    // Disconnected before the stop, so a playing report caused by it cannot publish or dispose
    // while the object is being destroyed.
    for (const QMetaObject::Connection& connection : subscriptions_)
        QObject::disconnect(connection);
    if (player_)
        player_->stop();
    if (playingName_)
        playingName_->clear();
}

void LibraryVideoController::publish(const std::function<void(LibraryVideoState&)>& change)
{
    // `change` works on a copy, so `state()` still gives the old values while it runs, and the
    // changed fields go out together in one `setState`.
    LibraryVideoState next = state();
    change(next);
    setState(std::move(next));
}

void LibraryVideoController::hold()
{
    ++holders_;
}

void LibraryVideoController::release()
{
    // A release without a matching hold leaves the count at zero, so a later hold still counts as
    // one.
    if (holders_ > 0)
        --holders_;
    disposeWhenIdle();
}

void LibraryVideoController::disposeWhenIdle()
{
    // Reads the published playing flag, not the player's own: callers must publish the new flag
    // before calling this.
    if (holders_ == 0 && player_ && !state().playing)
        dispose();
}

void LibraryVideoController::dispose()
{
    // The name goes on a later turn: the mini bar that released the controller may still be reading it.
    const std::weak_ptr<LibraryVideoPlaying> name = playingName_;
    // Only a weak pointer to the name is captured, so the callback does not need the controller
    // and does nothing if the name is gone by then.
    QTimer::singleShot(0, [name] {
        if (const std::shared_ptr<LibraryVideoPlaying> playing = name.lock())
            playing->clear();
    });
    // Cut before the stop: a playing report from the player would otherwise come back through
    // `disposeWhenIdle` in the middle of the disposal.
    for (const QMetaObject::Connection& connection : subscriptions_)
        QObject::disconnect(connection);
    subscriptions_.clear();
    if (player_)
        player_->stop();
    player_.reset();
    queue_.reset();
    // With the wall clock, zero makes the first position of the next player pass the 250 ms test
    // at once.
    lastPublishedMs_ = 0;
    // Volume, mute, rate and repeat go back to their defaults too, not just the item and the
    // queue.
    setState(LibraryVideoState{});
}

void LibraryVideoController::routeSound()
{
    if (!player_ || !with_.route)
        return;
    const std::optional<QString> background = with_.backgroundVideo ? with_.backgroundVideo() : std::nullopt;
    // With "a.mp4" as the background, opening "a.mp4" gives `inspector` false and opening "b.mp4"
    // gives true. No open item or no background video also means the inspector's output.
    const bool projected = state().item && background && *background == state().item->path;
    with_.route(player_, !projected);
}

void LibraryVideoController::backgroundChanged()
{
    routeSound();
}

void LibraryVideoController::audioPlayingChanged(bool playing)
{
    // Audio that stops does not resume the video. That also ends the exchange when a video pauses
    // the audio: the resulting false does nothing here.
    if (playing && player_)
        player_->pause();
}

bool LibraryVideoController::ensurePlayer()
{
    // An existing player already has its subscriptions; going on would connect each callback
    // twice.
    if (player_)
        return true;
    player_ = with_.makePlayer ? with_.makePlayer() : nullptr;
    // Nothing is kept from a failed attempt, so the next open asks for a player again.
    if (!player_)
        return false;
    routeSound();
    subscriptions_.push_back(player_->onPlaying(this, [this](bool playing) {
        // Published first, because `disposeWhenIdle` below reads this flag. A pause leaves the
        // name in place unless it leads to a disposal.
        publish([playing](LibraryVideoState& s) { s.playing = playing; });
        if (playing && playingName_)
            playingName_->set(state().item ? std::optional<QString>(state().item->name()) : std::nullopt);
        if (!playing)
            disposeWhenIdle();
    }));
    subscriptions_.push_back(player_->onDuration(this, [this](microseconds duration) {
        publish([duration](LibraryVideoState& s) { s.duration = duration; });
    }));
    subscriptions_.push_back(player_->onPosition(this, [this](microseconds position) {
        const std::int64_t now = with_.nowMs ? with_.nowMs() : QDateTime::currentMSecsSinceEpoch();
        // Limits position updates to one per 250 ms, except for jumps over one second. If 5.0 s
        // was published 100 ms ago, a report of 5.1 s is dropped, while 9.0 s passes because
        // 4,000,000 µs exceeds the limit.
        if (now - lastPublishedMs_ >= 250 || std::abs((position - state().position).count()) > 1'000'000) {
            lastPublishedMs_ = now;
            publish([position](LibraryVideoState& s) { s.position = position; });
        }
    }));
    subscriptions_.push_back(player_->onCompleted(this, [this](bool reached) {
        // Repeating one video is left to the player's own file loop, set through `setLoopFile`, so
        // the queue must not move here.
        if (!reached || state().repeat == PlayRepeat::one || !queue_)
            return;
        if (const std::optional<MediaItem> next = queue_->next(state().repeat, true))
            open(*next);
    }));
    subscriptions_.push_back(player_->onError(this, [this](const QString& message) {
        publish([message](LibraryVideoState& s) { s.error = message; });
    }));
    return true;
}

void LibraryVideoController::open(const MediaItem& item)
{
    if (!ensurePlayer()) {
        // The item and queue already in the state stay as they were; the error remains until an
        // open succeeds or the state is reset.
        publish([](LibraryVideoState& s) { s.error = sorel::tr(QStringLiteral("Lecteur vidéo indisponible")); });
        return;
    }
    // Must come before `routeSound`, which compares the path of the item in the state. Callers
    // move the queue first, so `currentIndex` already points at this item.
    publish([&](LibraryVideoState& s) {
        s.item = item;
        s.position = microseconds(0);
        s.duration = microseconds(0);
        s.queue = queue_ ? queue_->items() : QList<MediaItem>{item};
        s.index = queue_ ? queue_->currentIndex() : 0;
        s.error.reset();
    });
    routeSound();
    if (with_.pauseAudio)
        with_.pauseAudio();
    const LibraryVideoState now = state();
    // A new player knows none of the settings kept in the state, so loop and volume are handed
    // over before the file starts.
    player_->setLoopFile(now.repeat == PlayRepeat::one);
    player_->setVolume(PlayerLevel{now.volume, now.muted}.heard());
    player_->open(item.path, true);
    if (now.rate != 1)
        player_->setRate(now.rate);
}

void LibraryVideoController::openList(QList<MediaItem> videos, int start)
{
    // An empty list leaves the present queue and the open video untouched.
    if (videos.isEmpty())
        return;
    queue_.emplace(std::move(videos), start);
    if (const std::optional<MediaItem> current = queue_->current())
        open(*current);
}

void LibraryVideoController::updateList(QList<MediaItem> videos)
{
    // This local hides the member function `open` for the rest of the method.
    const std::optional<MediaItem> open = state().item;
    queue_.emplace(videos);
    // Going from [a, b, c] with b open to [b, c] gives index 0 and playback is not touched; going
    // to [a, c] gives -1 and the video is closed below.
    const int index = open ? indexOfPath(videos, open->path) : -1;
    if (index >= 0)
        queue_->jumpTo(index);
    publish([&](LibraryVideoState& s) {
        s.queue = videos;
        s.index = index;
    });
    if (open && index < 0)
        close();
}

void LibraryVideoController::close()
{
    if (playingName_)
        playingName_->clear();
    if (player_)
        player_->stop();
    // The queue, index and playback settings are not cleared here, so while a view holds the
    // controller `next` can still open a video.
    publish([](LibraryVideoState& s) {
        s.item.reset();
        s.playing = false;
        s.position = microseconds(0);
        s.duration = microseconds(0);
    });
    disposeWhenIdle();
}

void LibraryVideoController::stop()
{
    if (playingName_)
        playingName_->clear();
    // With no holder, the playing report that follows can dispose of the player; `seek` then only
    // publishes zero.
    if (player_)
        player_->pause();
    seek(microseconds(0));
}

void LibraryVideoController::toggle()
{
    if (!player_)
        return;
    // The audio is paused only when this call is about to start the video, not when it pauses it.
    if (!player_->playing() && with_.pauseAudio)
        with_.pauseAudio();
    // Tested first because a finished video has to be rewound before it can play again.
    if (player_->completed()) {
        player_->seek(milliseconds(0));
        player_->play();
    } else if (player_->playing()) {
        player_->pause();
    } else {
        player_->play();
    }
}

void LibraryVideoController::seek(microseconds position)
{
    // Published without waiting for the player's report, so the display moves at once. The player
    // gets whole milliseconds: 1,234,567 µs is published as such but sent as 1234 ms.
    publish([position](LibraryVideoState& s) { s.position = position; });
    if (player_)
        player_->seek(std::chrono::duration_cast<milliseconds>(position));
}

void LibraryVideoController::skip(microseconds delta)
{
    // Starts from the published position, which can trail the player slightly because reports are
    // thinned out.
    seek(skipTarget(state().position, delta, state().duration));
}

void LibraryVideoController::next()
{
    if (!queue_)
        return;
    // Unlike the completion handler, this does not return early when one video repeats; the queue
    // decides what follows.
    if (const std::optional<MediaItem> item = queue_->next(state().repeat))
        open(*item);
}

void LibraryVideoController::previous()
{
    // -1 stands for having no queue.
    if (previousRestarts(state().position, queue_ ? queue_->position() : -1, state().repeat)) {
        seek(microseconds(0));
        return;
    }
    if (const std::optional<MediaItem> item = queue_->previous(state().repeat))
        open(*item);
}

void LibraryVideoController::setVolume(double volume)
{
    // `applyLevel` stores both fields of the level, so a volume request replaces the mute flag as
    // well.
    applyLevel(PlayerLevel::requested(volume));
}

void LibraryVideoController::toggleMute()
{
    applyLevel(PlayerLevel{state().volume, state().muted}.muteToggled());
}

void LibraryVideoController::applyLevel(PlayerLevel level)
{
    publish([level](LibraryVideoState& s) {
        s.volume = level.volume;
        s.muted = level.muted;
    });
    // The state keeps volume and mute apart; the player receives only the single level that
    // `heard` makes of them.
    if (player_)
        player_->setVolume(level.heard());
}

void LibraryVideoController::setRate(double rate)
{
    publish([rate](LibraryVideoState& s) { s.rate = rate; });
    if (player_)
        player_->setRate(rate);
}

void LibraryVideoController::setRepeat(PlayRepeat repeat)
{
    publish([repeat](LibraryVideoState& s) { s.repeat = repeat; });
    if (player_)
        player_->setLoopFile(repeat == PlayRepeat::one);
}

const Provider<LibraryVideoPlaying>& libraryVideoPlayingProvider()
{
    static const Provider<LibraryVideoPlaying> provider(
        QStringLiteral("libraryVideoPlaying"), [](Ref&) { return std::make_shared<LibraryVideoPlaying>(); },
        {projectionControllerProvider()});
    return provider;
}

const Provider<LibraryVideoController>& libraryVideoProvider()
{
    static const Provider<LibraryVideoController> provider(
        QStringLiteral("libraryVideo"),
        [](Ref& ref) {
            std::shared_ptr<ProjectionController> projection = ref.read(projectionControllerProvider());
            std::shared_ptr<LibraryAudioController> audio = ref.read(libraryAudioProvider());
            // The callbacks below hold weak pointers, so the video controller does not keep the
            // projection or the audio player alive.
            const std::weak_ptr<ProjectionController> weakProjection = projection;
            const std::weak_ptr<LibraryAudioController> weakAudio = audio;
            LibraryVideoController::Collaborators with;
            with.makePlayer = []() -> std::shared_ptr<LibraryPlayer> {
                // Looked up at each creation rather than once here, so a factory installed later
                // is still found; with none, `open` reports the missing player.
                const MakeLibraryPlayer make = installedLibraryPlayers();
                return make ? make(LibraryPlayerKind::video) : nullptr;
            };
            with.route = [](const std::shared_ptr<AudioOutputPlayer>& player, bool inspector) {
                applyAudioOutput(player, inspector);
            };
            with.backgroundVideo = [weakProjection]() -> std::optional<QString> {
                const std::shared_ptr<ProjectionController> source = weakProjection.lock();
                return source ? backgroundVideoOf(source->state()) : std::nullopt;
            };
            with.pauseAudio = [weakAudio] {
                if (const std::shared_ptr<LibraryAudioController> player = weakAudio.lock())
                    player->pause();
            };
            auto controller =
                std::make_shared<LibraryVideoController>(std::move(with), ref.read(libraryVideoPlayingProvider()));
            // A raw pointer is enough: it is also the context object of both connections, which Qt
            // removes when the controller is destroyed.
            LibraryVideoController* raw = controller.get();
            // Every change of the projection's background video moves the sound at once.
            auto background = std::make_shared<std::optional<QString>>(backgroundVideoOf(projection->state()));
            ref.keep(QObject::connect(projection.get(), &StateNotifierBase::stateChanged, raw,
                                      [raw, weakProjection, background] {
                                          const std::shared_ptr<ProjectionController> source = weakProjection.lock();
                                          if (!source)
                                              return;
                                          std::optional<QString> now = backgroundVideoOf(source->state());
                                          // `stateChanged` also fires for unrelated projection
                                          // changes; comparing with the last value seen lets only
                                          // a different background through.
                                          if (now == *background)
                                              return;
                                          *background = std::move(now);
                                          raw->backgroundChanged();
                                      }));
            auto audioPlaying = std::make_shared<bool>(audio->state().playing);
            ref.keep(QObject::connect(audio.get(), &StateNotifierBase::stateChanged, raw,
                                      [raw, weakAudio, audioPlaying] {
                                          const std::shared_ptr<LibraryAudioController> source = weakAudio.lock();
                                          // Without this comparison, every state change of a
                                          // playing audio player would pause the video again.
                                          if (!source || source->state().playing == *audioPlaying)
                                              return;
                                          *audioPlaying = source->state().playing;
                                          raw->audioPlayingChanged(*audioPlaying);
                                      }));
            return controller;
        },
        {projectionControllerProvider(), mediaLibraryProvider()});
    return provider;
}

} // namespace sorel
