// The message player's engine with sound: one audio-only libmpv player (no video, no render context, our fixed
// options: no configuration files, scripts or downloaders), on which a file path or an "http://" / "https://"
// address is opened as it stands. Its position, duration, playing and completed events are the player's, passed
// on until the engine is disposed.
#pragma once

#include "app/services/media/mpv_player.h"
#include "core/services/audio/audio_engine.h"

#include <QPromise>

#include <chrono>
#include <memory>

namespace sorel::app {

class MpvAudioEngine : public AudioEngine {
    Q_OBJECT
public:
    // A load waits this long at most for a duration the open did not give.
    static constexpr std::chrono::milliseconds durationWait{8000};

    explicit MpvAudioEngine(std::shared_ptr<MpvPlayer> player, std::chrono::milliseconds waitForDuration = durationWait,
                            QObject* parent = nullptr);
    ~MpvAudioEngine() override;

    // What the player opens for `source`: an "http://" or "https://" address unchanged, anything else as the
    // "file:" URI of that path.
    static QString addressFor(const QString& source);

    bool isSimulated() const override { return false; }
    // Fails with "Aucun fichier audio" without a source, and with the player's message when it cannot open it.
    QCoro::Task<void> load(std::chrono::milliseconds expected, std::optional<QString> source) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seek(std::chrono::microseconds position) override;
    QCoro::Task<void> setRate(double rate) override;
    QCoro::Task<void> dispose() override;

    MpvPlayer* player() const { return player_.get(); }

private:
    void reportPlaying();

    std::shared_ptr<MpvPlayer> player_;
    std::chrono::milliseconds waitForDuration_;
    std::vector<QMetaObject::Connection> connections_;
    // The waits of a load under way, which a release ends.
    std::shared_ptr<QPromise<QString>> opening_;
    std::shared_ptr<QPromise<void>> durationKnown_;
    bool loaded_ = false;
    bool playing_ = false;
};

// Installs the engines with sound of this process: each a new audio player on the main audio output.
void installMpvAudioEngines();

} // namespace sorel::app
