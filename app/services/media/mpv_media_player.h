// The media engine's player of sound files: an audio-only libmpv player (no video output, no render context)
// behind the MediaPlayer interface, routable by the audio output service.
#pragma once

#include "app/services/media/mpv_player.h"
#include "core/services/media/media_player.h"

#include <memory>

namespace sorel::app {

class MpvMediaPlayer : public MediaPlayer {
public:
    explicit MpvMediaPlayer(std::shared_ptr<MpvPlayer> player);

    void open(const QString& path, bool start) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    std::chrono::microseconds duration() const override;
    QMetaObject::Connection onPosition(QObject* context, std::function<void(std::chrono::microseconds)> listener) override;
    QMetaObject::Connection onCompleted(QObject* context, std::function<void(bool)> listener) override;
    QMetaObject::Connection onDuration(QObject* context, std::function<void(std::chrono::microseconds)> listener) override;

    QList<AudioDevice> audioDevices() const override;
    QMetaObject::Connection onAudioDevicesChanged(QObject* context, std::function<void()> listener) override;
    void setAudioProperty(const QString& name, const QString& value, Written written = {}) override;

    MpvPlayer& player() const { return *player_; }

private:
    std::shared_ptr<MpvPlayer> player_;
};

// A new sound player, or none when the media engine is unusable; `options` as for makeMpvPlayer.
std::shared_ptr<MediaPlayer> makeMpvMediaPlayer(const MpvOptions& options = {});

} // namespace sorel::app
