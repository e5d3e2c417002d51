// One libmpv player: its handle, created with our fixed options (no configuration files, scripts or downloaders,
// software decoding, rendering only through the render API), and its notifications turned into Qt signals on
// the user-interface thread. Shared between a video item and its renderer; see makeMpvPlayer. It is also what the
// audio output service drives: its sound devices, and property writes that never wait for the player.
// An audio player's position, while it plays, is where the sound has reached at the output: libmpv's own
// "time-pos" comes only when its play loop turns (every 50 to 80 ms), and was that old when it arrived.
#pragma once

#include "core/services/audio/audio_output_player.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct mpv_handle;

namespace sorel::app {

enum class MpvPlayerKind { video, audio };
using MpvOptions = std::vector<std::pair<QByteArray, QByteArray>>;

class MpvPlayer : public QObject, public AudioOutputPlayer {
    Q_OBJECT
public:
    ~MpvPlayer() override;

    mpv_handle* handle() const { return m_handle; }

    // Opens a local file (playback starts on opening unless `start` is false: it then waits paused at its
    // beginning); an empty path stops the player. Until a renderer has bound its render context the opening of
    // a video player waits: it has no video output before that. An audio player opens at once.
    void open(const QString& path, bool start = true);
    // Opens an address as it stands ("https://…", "file:…"), as `open` does a path.
    void openAddress(const QString& address, bool start = true);
    void setPaused(bool paused);
    // To `seconds` from the start of the file. A seek asked for while a file is being opened waits until it is
    // loaded: before that libmpv refuses it, or applies it to the file being replaced.
    void seek(double seconds);
    // Called (queued) by the renderer once its render context exists.
    Q_INVOKABLE void renderContextReady();
    // Called (queued) by a renderer that freed its render context while the player lives on (its window lost
    // its scene graph): the file is opened again once a new render context exists.
    Q_INVOKABLE void renderContextLost();
    // A player kept by a controller rather than by its video surface: when the surface frees its render context
    // playback goes on without picture (libmpv drops the video), and the next render context opens the file
    // again where it stands, paused or not.
    void setKeepsPlayingWithoutOutput(bool keep) { m_keepPlaying = keep; }
    // 0 to 100.
    void setVolume(double volume);
    // 1.0 is the normal speed.
    void setSpeed(double speed);
    bool isPaused() const { return m_paused; }
    void setLoop(bool loop);
    void setHardwareDecoding(bool on);
    // cover: fill the output and crop; contain: fit inside it; fill: stretch to it.
    enum class Fit { cover, contain, fill };
    void setFit(Fit fit);
    void setLowFilterQuality(bool low);
    // "#AARRGGBB" drawn where the video leaves room.
    void setBackground(const QString& argb);

    // A property read back from the player as text, empty when it has none.
    QString property(const QString& name) const;
    double doubleProperty(const QString& name, double fallback = 0) const;

    bool eofReached() const { return m_eof; }
    // A file is open and not paused.
    bool playing() const { return m_playing; }
    // Playback waits for data ("paused-for-cache").
    bool buffering() const { return m_buffering; }
    double position() const { return m_position; }
    // While an audio player plays, its position is read this often from the output.
    static constexpr int speakerReadMs = 20;
    // Seconds; 0 until the open file's duration is known.
    double duration() const { return m_duration; }

    QList<AudioDevice> audioDevices() const override { return m_devices; }
    QMetaObject::Connection onAudioDevicesChanged(QObject* context, std::function<void()> listener) override;
    // One write of a property is under way at a time; a newer value waits for it, replacing any value that
    // waited before, so replies that libmpv may give out of order never leave an older value in place.
    void setAudioProperty(const QString& name, const QString& value, Written written = {}) override;

signals:
    // The render API has a new frame to draw (emitted on the user-interface thread).
    void frameReady();
    // The end of the file was reached or left (a seek or reopen).
    void eofReachedChanged(bool reached);
    void positionChanged(double seconds);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void durationChanged(double seconds);
    void fileLoaded();
    void pausedChanged(bool paused);
    void openFailed(const QString& message);
    void audioDevicesChanged();

private:
    struct PropertyWrites {
        std::uint64_t inFlight = 0; // the reply id of the write under way, 0 when none
        std::vector<Written> inFlightListeners;
        std::optional<QString> waiting;
        std::vector<Written> waitingListeners;
    };
    void sendProperty(const QString& name, PropertyWrites& writes);
    void propertyWritten(std::uint64_t reply, int error);

    friend std::shared_ptr<MpvPlayer> makeMpvPlayer(MpvPlayerKind, const MpvOptions&);
    MpvPlayer(mpv_handle* handle, bool renderReady, bool speakerClock);
    void setText(const char* name, const QString& value);
    void drainEvents();
    static void wakeUp(void* self);

    void openAs(const QString& path, bool start, bool address);
    void load(const QString& path);
    void seekNow(double seconds);
    void fileOpened();
    // Asks libmpv for "audio-pts" (the decoded position less what the output still holds) without waiting.
    void readSpeakerPosition();
    void speakerPositionRead(std::uint64_t reply, int error, const void* property);

    mpv_handle* m_handle = nullptr;
    bool m_renderReady = false;
    bool m_keepPlaying = false;
    bool m_outputLost = false;
    std::optional<QString> m_pending;
    QString m_current;
    bool m_currentIsAddress = false;
    bool m_paused = false;
    // From an opening until its file is loaded (or fails): the playlist entry libmpv gave the file (0 when it
    // could not be read), the entry last started, and the seek waiting for the load.
    bool m_opening = false;
    std::int64_t m_openingEntry = 0;
    std::int64_t m_startedEntry = 0;
    std::optional<double> m_seekOnLoad;
    bool m_eof = false;
    bool m_idle = true;
    bool m_playing = false;
    bool m_buffering = false;
    double m_position = 0;
    double m_duration = 0;
    // An audio player's: its position follows the output while it plays; the last "time-pos" stands in when the
    // output has none (a seek under way). Reads asked before a seek or a pause are dropped (`m_speakerFloor`).
    bool m_speakerClock = false;
    double m_timePos = 0;
    QTimer m_speakerReads;
    QSet<std::uint64_t> m_positionReads;
    std::uint64_t m_speakerFloor = 0;
    QList<AudioDevice> m_devices;
    QHash<QString, PropertyWrites> m_writes;
    QHash<std::uint64_t, QString> m_replies;
    std::uint64_t m_nextReply = 1;
};

// A new player, or none when the media engine is unusable. The last owner to let go, on any thread, has the
// player destroyed later on the thread it lives on. An audio player has no video at all and needs no render
// context; `options` are set after ours, before the player starts (the tests' "ao" = "null").
std::shared_ptr<MpvPlayer> makeMpvPlayer(MpvPlayerKind kind = MpvPlayerKind::video, const MpvOptions& options = {});

} // namespace sorel::app
