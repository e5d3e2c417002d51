/*
 * Puts an audio-only MpvPlayer behind the MediaPlayer interface by forwarding each call to it.
 * Positions and durations are converted from the player's seconds to microseconds on the way out,
 * and seeks from milliseconds to seconds on the way in. Listeners hang directly on the player's
 * signals, so they run when the player reads its events and end with their context object. The
 * factory yields null when no player can be made.
 */
#include "app/services/media/mpv_media_player.h"

#include <cmath>

namespace sorel::app {
namespace {

std::chrono::microseconds microsecondsOf(double seconds)
{
    // Rounded to the nearest microsecond: 2.5 s gives 2500000.
    return std::chrono::microseconds(std::llround(seconds * 1'000'000));
}

} // namespace

MpvMediaPlayer::MpvMediaPlayer(std::shared_ptr<MpvPlayer> player)
    : player_(std::move(player))
{
}

void MpvMediaPlayer::open(const QString& path, bool start) { player_->open(path, start); }

void MpvMediaPlayer::play() { player_->setPaused(false); }

void MpvMediaPlayer::pause() { player_->setPaused(true); }

// The player takes an empty path as a request to stop; the player itself stays usable for the next
// open.
void MpvMediaPlayer::stop() { player_->open(QString()); }

// Dividing as double keeps the milliseconds: 250 becomes 0.25 s.
void MpvMediaPlayer::seek(std::chrono::milliseconds position) { player_->seek(double(position.count()) / 1000); }

std::chrono::microseconds MpvMediaPlayer::duration() const { return microsecondsOf(player_->duration()); }

QMetaObject::Connection MpvMediaPlayer::onPosition(QObject* context,
                                                   std::function<void(std::chrono::microseconds)> listener)
{
    return QObject::connect(player_.get(), &MpvPlayer::positionChanged, context,
                            [listener = std::move(listener)](double seconds) { listener(microsecondsOf(seconds)); });
}

QMetaObject::Connection MpvMediaPlayer::onCompleted(QObject* context, std::function<void(bool)> listener)
{
    // Fires with true on reaching the end and with false on leaving it, so a listener must look at
    // the value.
    return QObject::connect(player_.get(), &MpvPlayer::eofReachedChanged, context, std::move(listener));
}

QMetaObject::Connection MpvMediaPlayer::onDuration(QObject* context,
                                                   std::function<void(std::chrono::microseconds)> listener)
{
    return QObject::connect(player_.get(), &MpvPlayer::durationChanged, context,
                            [listener = std::move(listener)](double seconds) { listener(microsecondsOf(seconds)); });
}

QList<AudioDevice> MpvMediaPlayer::audioDevices() const { return player_->audioDevices(); }

QMetaObject::Connection MpvMediaPlayer::onAudioDevicesChanged(QObject* context, std::function<void()> listener)
{
    return player_->onAudioDevicesChanged(context, std::move(listener));
}

void MpvMediaPlayer::setAudioProperty(const QString& name, const QString& value, Written written)
{
    // The listener is moved on and called by the player once the write has been answered or
    // refused.
    player_->setAudioProperty(name, value, std::move(written));
}

std::shared_ptr<MediaPlayer> makeMpvMediaPlayer(const MpvOptions& options)
{
    std::shared_ptr<MpvPlayer> player = makeMpvPlayer(MpvPlayerKind::audio, options);
    if (!player)
        return nullptr;
    return std::make_shared<MpvMediaPlayer>(std::move(player));
}

} // namespace sorel::app
