// The media engine's player of the media library's audio and video files: the library player interface over one
// libmpv player, audio-only for the audio player, drawn by a video surface (VideoSurface's `player`) for videos.
#pragma once

#include "app/services/media/mpv_player.h"
#include "core/services/media/library_player.h"

#include <memory>

namespace sorel::app {

// The handle a video surface draws a library video player from (VideoSurface's `output`); the surface renders
// the player but neither opens, stops nor routes it.
class MpvVideoOutput : public QObject {
    Q_OBJECT
public:
    explicit MpvVideoOutput(std::shared_ptr<MpvPlayer> player)
        : player_(std::move(player))
    {
    }
    const std::shared_ptr<MpvPlayer>& player() const { return player_; }

private:
    std::shared_ptr<MpvPlayer> player_;
};

class MpvLibraryPlayer : public LibraryPlayer {
public:
    // A video player gets its video output.
    MpvLibraryPlayer(std::shared_ptr<MpvPlayer> player, bool video = false);

    void open(const QString& path, bool start) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    std::chrono::microseconds duration() const override;
    QMetaObject::Connection onPosition(QObject* context, std::function<void(std::chrono::microseconds)> listener) override;
    QMetaObject::Connection onCompleted(QObject* context, std::function<void(bool)> listener) override;
    QMetaObject::Connection onDuration(QObject* context, std::function<void(std::chrono::microseconds)> listener) override;

    void setVolume(double volume) override;
    void setRate(double rate) override;
    void setLoopFile(bool loop) override;
    bool playing() const override;
    bool buffering() const override;
    bool completed() const override;
    std::chrono::microseconds position() const override;
    std::optional<QString> timePos() const override;
    QMetaObject::Connection onPlaying(QObject* context, std::function<void(bool)> listener) override;
    QMetaObject::Connection onBuffering(QObject* context, std::function<void(bool)> listener) override;
    QMetaObject::Connection onError(QObject* context, std::function<void(QString)> listener) override;
    QObject* videoOutput() const override { return output_.get(); }

    QList<AudioDevice> audioDevices() const override;
    QMetaObject::Connection onAudioDevicesChanged(QObject* context, std::function<void()> listener) override;
    void setAudioProperty(const QString& name, const QString& value, Written written = {}) override;

    const std::shared_ptr<MpvPlayer>& player() const { return player_; }

private:
    std::shared_ptr<MpvPlayer> player_;
    std::unique_ptr<MpvVideoOutput> output_;
};

// A new library player, or none when the media engine is unusable; `options` as for makeMpvPlayer.
std::shared_ptr<MpvLibraryPlayer> makeMpvLibraryPlayer(LibraryPlayerKind kind, const MpvOptions& options = {});
// Installs makeMpvLibraryPlayer as the core's library players.
void installMpvLibraryPlayers();

} // namespace sorel::app
