// The one audio output configuration of the process and the players that follow it. Every window's engine of
// this process attaches its players here; the settings live in "sortie_audio.json" (folder "sortie_audio" of
// the data folder), which is watched so that an edit from outside (another program on the same data folder, a
// hand edit) reaches every player too.
//
// Settings are made current at once (every attached player is written what changed for it) and saved 250 ms
// after the last update, through the file writer chain. A player receives a property only when its value
// differs from the one last written to it (libmpv's defaults at first), so repeated applies cost nothing.
#pragma once

#include "core/models/audio/audio_output_settings.h"
#include "core/services/audio/audio_output_player.h"
#include "core/services/support/delayed_call.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

class FolderWatch;

class AudioOutput : public QObject {
    Q_OBJECT
public:
    static constexpr int saveDelayMs = 250;
    using WriteFunction = std::function<QFuture<void>(const QString& path, const QByteArray& bytes)>;
    // One version of a file on disk: an atomic save gives a new file, an edit in place a new time or size.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    // `dataFolder` is asked at the load and, while its folder could not be made, at each save. `write`
    // defaults to FileWriteChain.
    explicit AudioOutput(std::function<QString()> dataFolder, DelayedCallFactory makeTimer = makeTimerDelayedCall,
                         WriteFunction write = {}, QObject* parent = nullptr);
    ~AudioOutput() override;

    // The process's own, on the data folder named by LASOREL_DATA, else the application-support folder.
    static AudioOutput& instance();

    const AudioOutputSettings& settings() const { return settings_; }
    // "sortie_audio.json" once the load has found its folder, else empty.
    QString filePath() const { return file_; }

    // Registers `player` for the main output (or the inspector's), or moves it there, and writes it what its
    // output needs now; starts the load. The player is held weakly and forgotten once gone.
    void attach(const std::shared_ptr<AudioOutputPlayer>& player, bool inspector);
    // Reads the file and starts watching its folder, once; every call gives the same operation.
    QFuture<void> ensureLoaded();
    // After the load: makes `settings` current and saves them 250 ms later (a further update within that time
    // moves the save after itself).
    QCoro::Task<void> update(AudioOutputSettings settings);

signals:
    void settingsChanged();
    // The first read of the file is over (also when it found none, or an unreadable one).
    void loaded();

private:
    struct Applied {
        QString device = QStringLiteral("auto");
        std::optional<QString> layout;
        int delayMs = 0;
        std::optional<QString> filter;
        double db = 0;
    };
    struct Attached {
        std::weak_ptr<AudioOutputPlayer> player;
        bool inspector = false;
        Applied applied;
        QMetaObject::Connection devices;
    };

    QCoro::Task<void> load();
    bool locateFile();
    void watchFolder();
    QCoro::Task<void> readOnce();
    void readAgain();
    QCoro::Task<void> readUntilCurrent();
    void makeCurrent(AudioOutputSettings settings);
    void dropGone();
    void applyAll();
    // The next property this player lacks, recorded as written; none once it has everything.
    std::optional<std::pair<QString, QString>> nextWrite(Attached& entry, const AudioOutputPlayer& player) const;
    // Writes the player what it lacks, one property after the other, each once the one before was taken.
    void applyTo(const std::shared_ptr<Attached>& entry);
    void save();

    std::function<QString()> dataFolder_;
    std::unique_ptr<DelayedCall> saveTimer_;
    WriteFunction write_;
    AudioOutputSettings settings_;
    std::vector<std::shared_ptr<Attached>> players_;
    std::optional<QFuture<void>> loading_;
    QString file_;
    std::unique_ptr<FolderWatch> watch_;
    bool reading_ = false;
    bool readPending_ = false;
    // The text of this process's last save and, once on disk, the file it made, so that its echo through the
    // watch is not read as news; `ownWrites_` counts the saves still on their way.
    QByteArray lastWritten_;
    std::optional<FileIdentity> ownFile_;
    int ownWrites_ = 0;
    // The last read of the file failed: the next save keeps it aside before replacing it.
    std::optional<QString> unreadable_;
};

// Attaches a player to the process's audio output: the main output, or the inspector's when `inspector`.
void applyAudioOutput(const std::shared_ptr<AudioOutputPlayer>& player, bool inspector = false);

} // namespace sorel
