// Plays a sol-fa score aloud and says which beat is being heard, for the score editor to follow.
//
// A play builds the timeline here; a one-shot worker of its own renders it and writes the WAV file into a fresh
// "sorel_solfa_" folder of the temporary folder; the file then plays through a media player routed to the main
// audio output. Every play and stop raises a run number; a play that finds its number stale after a wait gives up
// and changes nothing but `preparing`, so one player never has two pairs of listeners. A player has one score
// folder at most, on disk or being written: a worker makes its folder only while its play is current and no other
// folder of the player exists, removes it itself when its play is overtaken meanwhile, and the player takes it
// once the play is still current after the worker. Short chords (the key note, the chord under the cursor) are
// rendered once into the user's cache folder and reused.
//
// Everything runs on the user-interface thread except the rendering and writing, which receive copies only.
#pragma once

#include "core/models/solfa/solfa_synth.h"
#include "core/models/solfa/solfa_timeline.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

class MediaPlayer;
class SolfaDoc;

// What a play covers: the whole score, a system to the end (in the state earlier systems leave), one system.
enum class SolfaPlayScope { all, fromSystem, system };

constexpr std::array<std::pair<SolfaPlayScope, std::string_view>, 3> enumNames(SolfaPlayScope)
{
    return {{{SolfaPlayScope::all, "all"}, {SolfaPlayScope::fromSystem, "fromSystem"}, {SolfaPlayScope::system, "system"}}};
}

// A place in the score at which to start hearing.
struct SolfaPlace {
    int beat = 0;
    int meas = 0;
    int sys = 0;
    bool operator==(const SolfaPlace&) const = default;
};

// What one play covers and where hearing starts; `system` is the system of the scopes fromSystem and system.
struct SolfaPlayOptions {
    std::optional<SolfaPlace> resume;
    SolfaPlayScope scope = SolfaPlayScope::all;
    int system = 0;
};

class SolfaPlayError : public ErrorOf<SolfaPlayError> {
public:
    using ErrorOf::ErrorOf;
};

class SolfaPlayer : public QObject {
    Q_OBJECT
    // The beat being heard as {beat, downbeat, length, meas, start, sys}; null when stopped.
    Q_PROPERTY(QVariant beat READ beatValue NOTIFY beatChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    // The message of the last failed play, empty when none.
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
public:
    using PlayerFactory = std::function<std::shared_ptr<MediaPlayer>()>;
    // Where files go: the score's folders under `temporaryRoot`, the tone files in `toneFolder`.
    struct Places {
        QString temporaryRoot;
        QString toneFolder;
    };
    // The system temporary folder and the user's cache folder.
    static Places defaultPlaces();

    static constexpr std::chrono::milliseconds durationWait{2000};
    static inline const QString folderPrefix = QStringLiteral("sorel_solfa_");

    explicit SolfaPlayer(PlayerFactory makePlayer, Places places = defaultPlaces(), QObject* parent = nullptr);
    ~SolfaPlayer() override;

    // Stops what plays, then plays `doc` (read before the call first waits). Completes once playback started,
    // or when the call gave up or found nothing to play; a failure sets `error` to "Lecture impossible : …" and
    // completes with SolfaPlayError.
    QCoro::Task<void> play(const SolfaDoc& doc, bool metronome, QSet<int> muted, SolfaTimbre timbre,
                           SolfaPlayOptions options = {});
    // Stops playback, forgets the timeline and removes the score's folder; safe at any time.
    void stop();
    void pause();
    void resume();
    // Sounds the notes together for `seconds`, beside the score. Throws when the tone file cannot be made;
    // failures of the media player are ignored.
    void tone(const QList<int>& midi, SolfaTimbre timbre, double seconds = 1.2);
    // Stops and releases both media players; the player is not used again.
    void dispose();

    std::optional<SolfaBeat> beat() const { return beat_; }
    QVariant beatValue() const;
    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    bool preparing() const { return preparingCalls_ > 0; }
    std::optional<QString> error() const { return error_; }
    QString errorText() const { return error_.value_or(QString()); }
    // The WAV being played, empty when none.
    QString file() const { return file_; }

    // "sorel_solfa_orgue_1.2_60.wav": the timbre, the seconds as the shortest decimal with at least one decimal
    // place, the MIDI numbers joined by "-".
    static QString toneFileName(const QList<int>& midi, SolfaTimbre timbre, double seconds);

signals:
    void beatChanged();
    void playingChanged();
    void pausedChanged();
    void preparingChanged();
    void errorChanged();

private:
    class PreparingCall;
    class FolderGate;
    class ScoreFolder;

    void onPosition(std::chrono::microseconds position);
    void setBeat(std::optional<SolfaBeat> beat);
    void setPlaying(bool playing);
    void setPaused(bool paused);
    void setError(std::optional<QString> error);
    void endPreparing();
    // Raises the run number, which the workers read too.
    int nextRun();
    // The steps after the rendering: the media player, the resume seek, playing.
    QCoro::Task<void> start(int run, SolfaTimeline timeline, std::shared_ptr<ScoreFolder> folder,
                            std::optional<double> resumeAt);

    PlayerFactory makePlayer_;
    Places places_;
    std::shared_ptr<MediaPlayer> player_;
    std::shared_ptr<MediaPlayer> tonePlayer_;
    std::vector<QMetaObject::Connection> subscriptions_;
    std::optional<SolfaTimeline> timeline_;
    // Where a resume seeks to: positions before it are the file's opening, heard before the seek lands.
    std::optional<double> seekTarget_;
    // Shared with the workers: the current run number and whether a score folder exists.
    std::shared_ptr<FolderGate> gate_;
    std::shared_ptr<ScoreFolder> folder_;
    QString file_;
    int runId_ = 0;
    int preparingCalls_ = 0;
    bool disposed_ = false;
    std::optional<SolfaBeat> beat_;
    bool playing_ = false;
    bool paused_ = false;
    std::optional<QString> error_;
};

} // namespace sorel
