#include "core/services/audio/audio_output.h"

#include "core/app/uncaught_error.h"
#include "core/io/atomic_file.h"
#include "core/io/folder_watch.h"
#include "core/json/json.h"
#include "core/services/ndi/ndi_audio.h"
#include "core/services/profiles/profile_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include <sys/stat.h>

namespace sorel {
namespace {

const QString fileName = QStringLiteral("sortie_audio.json");

struct ReadOutcome {
    std::optional<AudioOutputSettings> settings;
    QByteArray bytes;
    QString failure;
    std::optional<AudioOutput::FileIdentity> identity;
};

std::optional<AudioOutput::FileIdentity> identityOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return AudioOutput::FileIdentity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                                     qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::optional<AudioOutput::FileIdentity> identityOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return identityOf(file.handle());
}

ReadOutcome readSettingsFile(const QString& path)
{
    ReadOutcome outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.failure = file.errorString();
        return outcome;
    }
    outcome.identity = identityOf(file.handle());
    outcome.bytes = file.readAll();
    try {
        outcome.settings = AudioOutputSettings::fromJson(json::parse(outcome.bytes));
    } catch (const SorelError& error) {
        outcome.failure = error.message();
    }
    return outcome;
}

// libmpv's "audio-delay" in seconds, always with a decimal point: 250 ms is "0.25", 1000 ms "1.0".
QString secondsText(int ms)
{
    QString text = QString::number(ms / 1000.0);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

AudioOutput::AudioOutput(std::function<QString()> dataFolder, DelayedCallFactory makeTimer, WriteFunction write,
                         QObject* parent)
    : QObject(parent)
    , dataFolder_(std::move(dataFolder))
    , saveTimer_(makeTimer ? makeTimer() : makeTimerDelayedCall())
    , write_(write ? std::move(write) : WriteFunction(&FileWriteChain::write))
{
}

AudioOutput::~AudioOutput() = default;

AudioOutput& AudioOutput::instance()
{
    // Never destroyed: players of every window may go after static objects at exit.
    static AudioOutput* output = [] {
        auto* made = new AudioOutput([] { return locateDataFolder(); });
        // The runner's NDI sound capture follows these settings: once they are read, then at every change (the
        // binding sends only what differs from its last configuration).
        const auto configureNdiSound = [made] { NdiAudio::process().configure(made->settings()); };
        connect(made, &AudioOutput::loaded, made, configureNdiSound);
        connect(made, &AudioOutput::settingsChanged, made, configureNdiSound);
        return made;
    }();
    return *output;
}

void AudioOutput::attach(const std::shared_ptr<AudioOutputPlayer>& player, bool inspector)
{
    if (!player)
        return;
    dropGone();
    auto found = std::find_if(players_.begin(), players_.end(),
                              [&](const auto& entry) { return entry->player.lock() == player; });
    std::shared_ptr<Attached> entry;
    if (found == players_.end()) {
        entry = std::make_shared<Attached>();
        entry->player = player;
        players_.push_back(entry);
    } else {
        entry = *found;
    }
    entry->inspector = inspector;
    if (!entry->devices) {
        std::weak_ptr<Attached> weak = entry;
        entry->devices = player->onAudioDevicesChanged(this, [this, weak] {
            if (const std::shared_ptr<Attached> attached = weak.lock())
                applyTo(attached);
        });
    }
    applyTo(entry);
    ensureLoaded();
}

QFuture<void> AudioOutput::ensureLoaded()
{
    if (!loading_) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        loading_ = promise->future();
        runDetached([](QPointer<AudioOutput> self, std::shared_ptr<QPromise<void>> promise) -> QCoro::Task<void> {
            co_await self->load();
            promise->finish();
        }(this, promise));
    }
    return *loading_;
}

QCoro::Task<void> AudioOutput::update(AudioOutputSettings settings)
{
    QPointer<AudioOutput> self(this);
    QFuture<void> loaded = ensureLoaded();
    co_await loaded;
    if (!self)
        co_return;
    makeCurrent(std::move(settings));
    saveTimer_->start(saveDelayMs, [this] { save(); });
}

QCoro::Task<void> AudioOutput::load()
{
    if (!locateFile()) {
        qDebug().noquote() << QStringLiteral("Réglages audio illisibles : le dossier « %1 » ne peut pas être créé")
                                  .arg(QDir(dataFolder_()).filePath(QStringLiteral("sortie_audio")));
        co_return;
    }
    QPointer<AudioOutput> self(this);
    co_await readUntilCurrent();
    if (!self)
        co_return;
    watchFolder();
    emit loaded();
}

bool AudioOutput::locateFile()
{
    const QString folder = QDir(dataFolder_()).filePath(QStringLiteral("sortie_audio"));
    if (!QDir().mkpath(folder))
        return false;
    removeStaleTemporariesBelow(folder);
    file_ = QDir(folder).filePath(fileName);
    return true;
}

void AudioOutput::watchFolder()
{
    if (watch_)
        return;
    watch_ = std::make_unique<FolderWatch>(QFileInfo(file_).absolutePath());
    connect(watch_.get(), &FolderWatch::fileChanged, this, [this](const QString& path) {
        if (QFileInfo(path).fileName() == fileName)
            readAgain();
    });
}

void AudioOutput::readAgain()
{
    if (reading_) {
        readPending_ = true;
        return;
    }
    runDetached(readUntilCurrent());
}

QCoro::Task<void> AudioOutput::readUntilCurrent()
{
    QPointer<AudioOutput> self(this);
    reading_ = true;
    do {
        readPending_ = false;
        co_await readOnce();
        if (!self)
            co_return;
    } while (readPending_);
    reading_ = false;
}

QCoro::Task<void> AudioOutput::readOnce()
{
    const QString path = file_;
    if (!QFileInfo::exists(path)) {
        unreadable_.reset();
        co_return;
    }
    QPointer<AudioOutput> self(this);
    // Named: a temporary inside the awaited expression is not safe with this compiler.
    QFuture<ReadOutcome> reading = QtConcurrent::run([path] { return readSettingsFile(path); });
    const ReadOutcome outcome = co_await reading;
    if (!self)
        co_return;
    if (!outcome.settings) {
        // Silent: the settings in use stay; the next save keeps the file aside before replacing it.
        unreadable_ = outcome.failure;
        co_return;
    }
    unreadable_.reset();
    // The echo of this process's own last save: the settings may have moved on since, and must not go back. The
    // file on disk tells, not its text: another program may well write back the very bytes of that save.
    const bool own = outcome.identity && outcome.identity == ownFile_;
    const bool ownOnItsWay = ownWrites_ > 0 && outcome.bytes == lastWritten_;
    if (own || ownOnItsWay)
        co_return;
    makeCurrent(*outcome.settings);
}

void AudioOutput::makeCurrent(AudioOutputSettings settings)
{
    if (settings == settings_)
        return;
    settings_ = std::move(settings);
    emit settingsChanged();
    applyAll();
}

void AudioOutput::dropGone()
{
    std::erase_if(players_, [](const auto& entry) { return entry->player.expired(); });
}

void AudioOutput::applyAll()
{
    dropGone();
    // A copy: the list must not move under an apply that completes at once.
    const std::vector<std::shared_ptr<Attached>> players = players_;
    for (const std::shared_ptr<Attached>& entry : players)
        applyTo(entry);
}

std::optional<std::pair<QString, QString>> AudioOutput::nextWrite(Attached& entry, const AudioOutputPlayer& player) const
{
    const AudioOutputSettings& s = settings_;
    Applied& applied = entry.applied;
    const bool inspector = entry.inspector;

    QString device = inspector && s.inspectorDevice() ? *s.inspectorDevice() : s.mainDevice().value_or(QStringLiteral("auto"));
    if (device != QLatin1String("auto")) {
        const QList<AudioDevice> listed = player.audioDevices();
        const bool present = std::any_of(listed.begin(), listed.end(), [&](const AudioDevice& d) { return d.name == device; });
        if (!listed.isEmpty() && !present)
            device = QStringLiteral("auto");
    }
    if (device != applied.device) {
        applied.device = device;
        return std::pair{QStringLiteral("audio-device"), device};
    }
    const std::optional<QString> layout = s.audioChannels(inspector);
    if (layout != applied.layout) {
        applied.layout = layout;
        return std::pair{QStringLiteral("audio-channels"), layout.value_or(QStringLiteral("auto-safe"))};
    }
    const int delayMs = inspector ? 0 : s.mainDelayMs();
    if (delayMs != applied.delayMs) {
        applied.delayMs = delayMs;
        return std::pair{QStringLiteral("audio-delay"), secondsText(delayMs)};
    }
    const std::optional<QString> filter = s.afChain(inspector);
    if (filter != applied.filter) {
        applied.filter = filter;
        return std::pair{QStringLiteral("af"), filter.value_or(QString())};
    }
    const double db = inspector ? s.inspectorDb() : s.mainDb();
    if (db != applied.db) {
        applied.db = db;
        return std::pair{QStringLiteral("replaygain-fallback"), replayGainValue(db)};
    }
    return std::nullopt;
}

void AudioOutput::applyTo(const std::shared_ptr<Attached>& entry)
{
    const std::shared_ptr<AudioOutputPlayer> player = entry->player.lock();
    if (!player)
        return;
    // The value is recorded before it is written, so an apply that starts meanwhile does not write it again, and
    // every turn reads the settings as they are then.
    const auto next = nextWrite(*entry, *player);
    if (!next)
        return;
    QPointer<AudioOutput> self(this);
    std::weak_ptr<Attached> weak = entry;
    player->setAudioProperty(next->first, next->second, [self, weak, next](const std::optional<QString>& error) {
        if (error) {
            qWarning().noquote() << QStringLiteral("Sortie audio non appliquée : %1 = %2 : %3")
                                        .arg(next->first, next->second, *error);
            return;
        }
        if (const std::shared_ptr<Attached> attached = weak.lock(); attached && self)
            self->applyTo(attached);
    });
}

void AudioOutput::save()
{
    if (file_.isEmpty()) {
        // The load found no folder: it may exist by now.
        if (!locateFile()) {
            qWarning().noquote() << QStringLiteral("Réglages audio non enregistrés : le dossier « %1 » ne peut pas être créé")
                                        .arg(QDir(dataFolder_()).filePath(QStringLiteral("sortie_audio")));
            return;
        }
        watchFolder();
    }
    if (unreadable_) {
        const QString copy = keepUnreadableAside(file_);
        if (copy.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Réglages audio non enregistrés : %1 est illisible et n'a pas pu "
                                                   "être mis de côté ; il n'est pas remplacé.")
                                        .arg(file_);
            return;
        }
        qWarning().noquote() << QStringLiteral("Réglages audio illisibles (%1) : %2 ; copie gardée : %3")
                                    .arg(file_, boundedText(*unreadable_), copy);
        unreadable_.reset();
    }
    lastWritten_ = json::dumpIndented(settings_.toJson());
    ++ownWrites_;
    // The file is looked at on the writer's thread as soon as it is in place, before anything else may replace it;
    // the last continuations run on this object's thread, and not at all once it is gone.
    const QString path = file_;
    write_(path, lastWritten_)
        .then([path] { return identityOf(path); })
        .then(this,
              [this](std::optional<FileIdentity> written) {
                  --ownWrites_;
                  ownFile_ = written;
              })
        .onFailed(this,
                  [this](const SorelError& error) {
                      --ownWrites_;
                      qWarning().noquote() << QStringLiteral("Réglages audio non enregistrés : ") + error.message();
                  })
        .onFailed(this, [this] {
            --ownWrites_;
            qWarning() << "Réglages audio non enregistrés : erreur inconnue";
        });
}

void applyAudioOutput(const std::shared_ptr<AudioOutputPlayer>& player, bool inspector)
{
    AudioOutput::instance().attach(player, inspector);
}

} // namespace sorel
