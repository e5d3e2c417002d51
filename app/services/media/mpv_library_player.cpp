/*
 * Adapts one shared MpvPlayer to the library player interface by turning each call into a call on
 * that player. Times cross the border here: the interface speaks in milliseconds and microseconds,
 * the player in seconds as a double. Listeners are connected straight to the player's signals,
 * with the context object bounding their life. A video player also owns an output object that
 * shares the same MpvPlayer, so a surface can find what to draw.
 */
#include "app/services/media/mpv_library_player.h"

#include <cmath>

namespace sorel::app {
namespace {

std::chrono::microseconds microsecondsFrom(double seconds)
{
    // Rounds to the nearest microsecond rather than cutting off, since a double may fall just
    // under the intended value: 0.0333333 s gives 33333.
    return std::chrono::microseconds(std::llround(seconds * 1'000'000));
}

} // namespace

// The output is built from the member player_, not from the parameter, which has been moved from
// by then. This relies on player_ being declared before output_ in the class.
MpvLibraryPlayer::MpvLibraryPlayer(std::shared_ptr<MpvPlayer> player, bool video)
    : player_(std::move(player))
    , output_(video ? std::make_unique<MpvVideoOutput>(player_) : nullptr)
{
    // With this set, losing the render context marks the output as lost instead of stopping the
    // file.
    if (video)
        player_->setKeepsPlayingWithoutOutput(true);
}

void MpvLibraryPlayer::open(const QString& path, bool start) { player_->open(path, start); }

void MpvLibraryPlayer::play()
{
    player_->setPaused(false);
}

void MpvLibraryPlayer::pause() { player_->setPaused(true); }

// An empty path makes the player send "stop", or, while it waits for a render context, replaces
// the file that was waiting.
void MpvLibraryPlayer::stop() { player_->open(QString()); }

// The division is done in double, so fractions of a second survive: 1500 ms becomes 1.5 s.
void MpvLibraryPlayer::seek(std::chrono::milliseconds position) { player_->seek(double(position.count()) / 1000); }

std::chrono::microseconds MpvLibraryPlayer::duration() const { return microsecondsFrom(player_->duration()); }

QMetaObject::Connection MpvLibraryPlayer::onPosition(QObject* context,
                                                     std::function<void(std::chrono::microseconds)> listener)
{
    return QObject::connect(player_.get(), &MpvPlayer::positionChanged, context,
                            [listener = std::move(listener)](double seconds) { listener(microsecondsFrom(seconds)); });
}

QMetaObject::Connection MpvLibraryPlayer::onCompleted(QObject* context, std::function<void(bool)> listener)
{
    // The listener hears both directions: true at the end of the file and false when playback
    // leaves it, for instance after a seek back.
    return QObject::connect(player_.get(), &MpvPlayer::eofReachedChanged, context, std::move(listener));
}

QMetaObject::Connection MpvLibraryPlayer::onDuration(QObject* context,
                                                     std::function<void(std::chrono::microseconds)> listener)
{
    return QObject::connect(player_.get(), &MpvPlayer::durationChanged, context,
                            [listener = std::move(listener)](double seconds) { listener(microsecondsFrom(seconds)); });
}

void MpvLibraryPlayer::setVolume(double volume) { player_->setVolume(volume); }

void MpvLibraryPlayer::setRate(double rate) { player_->setSpeed(rate); }

void MpvLibraryPlayer::setLoopFile(bool loop) { player_->setLoop(loop); }

bool MpvLibraryPlayer::playing() const { return player_->playing(); }

bool MpvLibraryPlayer::buffering() const { return player_->buffering(); }

bool MpvLibraryPlayer::completed() const { return player_->eofReached(); }

std::chrono::microseconds MpvLibraryPlayer::position() const { return microsecondsFrom(player_->position()); }

std::optional<QString> MpvLibraryPlayer::timePos() const
{
    // Read from libmpv at the time of the call, unlike position(), and handed over as libmpv's own
    // text. An empty answer means that no position is available.
    QString text = player_->property(QStringLiteral("time-pos"));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QMetaObject::Connection MpvLibraryPlayer::onPlaying(QObject* context, std::function<void(bool)> listener)
{
    return QObject::connect(player_.get(), &MpvPlayer::playingChanged, context, std::move(listener));
}

QMetaObject::Connection MpvLibraryPlayer::onBuffering(QObject* context, std::function<void(bool)> listener)
{
    return QObject::connect(player_.get(), &MpvPlayer::bufferingChanged, context, std::move(listener));
}

QMetaObject::Connection MpvLibraryPlayer::onError(QObject* context, std::function<void(QString)> listener)
{
    return QObject::connect(player_.get(), &MpvPlayer::openFailed, context, std::move(listener));
}

QList<AudioDevice> MpvLibraryPlayer::audioDevices() const { return player_->audioDevices(); }

QMetaObject::Connection MpvLibraryPlayer::onAudioDevicesChanged(QObject* context, std::function<void()> listener)
{
    return player_->onAudioDevicesChanged(context, std::move(listener));
}

void MpvLibraryPlayer::setAudioProperty(const QString& name, const QString& value, Written written)
{
    player_->setAudioProperty(name, value, std::move(written));
}

std::shared_ptr<MpvLibraryPlayer> makeMpvLibraryPlayer(LibraryPlayerKind kind, const MpvOptions& options)
{
    std::shared_ptr<MpvPlayer> player =
        makeMpvPlayer(kind == LibraryPlayerKind::audio ? MpvPlayerKind::audio : MpvPlayerKind::video, options);
    // No player could be made, so the caller gets null rather than an adapter around nothing.
    if (!player)
        return nullptr;
    return std::make_shared<MpvLibraryPlayer>(std::move(player), kind == LibraryPlayerKind::video);
}

void installMpvLibraryPlayers()
{
    installLibraryPlayers([](LibraryPlayerKind kind) -> std::shared_ptr<LibraryPlayer> {
        // Players made through the core get the default, empty options.
        return makeMpvLibraryPlayer(kind);
    });
}

} // namespace sorel::app

#include "moc_mpv_library_player.cpp"
