#include "core/services/solfa/solfa_player.h"

#include "core/app/moved_result.h"
#include "core/app/off_main_thread.h"
#include "core/io/atomic_file.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/audio/audio_output.h"
#include "core/services/media/media_player.h"

#include <QCoro/QCoroFuture>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace sorel {
namespace {

using namespace std::chrono_literals;

// Completes once the player knows a duration above zero, or after `limit` whatever happens (also when the
// player goes meanwhile).
QCoro::Task<void> durationKnown(MediaPlayer& player, std::chrono::milliseconds limit)
{
    if (player.duration() > 0us)
        co_return;
    QObject context;
    auto known = std::make_shared<QPromise<void>>();
    known->start();
    const auto settle = [known] {
        if (!known->future().isFinished())
            known->finish();
    };
    player.onDuration(&context, [settle](std::chrono::microseconds d) {
        if (d > 0us)
            settle();
    });
    QTimer::singleShot(limit, &context, settle);
    co_await known->future();
}

void writeFlushed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw SolfaPlayError(QStringLiteral("écriture de %1 impossible (%2)").arg(path, file.errorString()));
    file.close();
}

} // namespace

// The player's run number as its workers see it, and the one score folder a player may have: a worker takes the
// folder only while its run is current and no other folder exists, so a player never has two on disk, even while
// an overtaken worker still writes its own.
class SolfaPlayer::FolderGate {
public:
    void setCurrent(int run)
    {
        {
            std::lock_guard lock(mutex_);
            current_ = run;
        }
        // A worker waiting for the folder gives up when its run is no longer current.
        changed_.notify_all();
    }
    bool isCurrent(int run) const
    {
        std::lock_guard lock(mutex_);
        return run == current_;
    }
    // Waits until no folder exists or `run` is overtaken; true when the folder is now `run`'s to make.
    bool take(int run)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !taken_ || run != current_; });
        if (run != current_)
            return false;
        taken_ = true;
        return true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            taken_ = false;
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int current_ = 0;
    bool taken_ = false;
};

// A score folder and its WAV file; removing it (with everything in it) gives the gate back. A folder that cannot
// be removed stays in the temporary folder.
class SolfaPlayer::ScoreFolder {
public:
    ScoreFolder(std::shared_ptr<FolderGate> gate, const QString& root)
        : gate_(std::move(gate))
        , folder_(QDir(root).filePath(folderPrefix + QStringLiteral("XXXXXX")))
    {
        folder_.setAutoRemove(false);
        if (!folder_.isValid()) {
            gate_->release();
            throw SolfaPlayError(QStringLiteral("dossier temporaire impossible (%1)").arg(folder_.errorString()));
        }
    }
    ~ScoreFolder()
    {
        folder_.remove();
        gate_->release();
    }
    ScoreFolder(const ScoreFolder&) = delete;
    ScoreFolder& operator=(const ScoreFolder&) = delete;
    QString file() const { return folder_.filePath(QStringLiteral("lecture.wav")); }

private:
    std::shared_ptr<FolderGate> gate_;
    QTemporaryDir folder_;
};

// Counts a play call as preparing for as long as it runs (whatever way it ends), unless the player is gone.
class SolfaPlayer::PreparingCall {
public:
    explicit PreparingCall(SolfaPlayer* player)
        : player_(player)
    {
        if (++player->preparingCalls_ == 1)
            emit player->preparingChanged();
    }
    ~PreparingCall()
    {
        if (player_)
            player_->endPreparing();
    }
    PreparingCall(const PreparingCall&) = delete;
    PreparingCall& operator=(const PreparingCall&) = delete;

private:
    QPointer<SolfaPlayer> player_;
};

SolfaPlayer::Places SolfaPlayer::defaultPlaces()
{
    return {QDir::tempPath(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation)};
}

SolfaPlayer::SolfaPlayer(PlayerFactory makePlayer, Places places, QObject* parent)
    : QObject(parent)
    , makePlayer_(std::move(makePlayer))
    , places_(std::move(places))
    , gate_(std::make_shared<FolderGate>())
{
}

SolfaPlayer::~SolfaPlayer() { dispose(); }

QVariant SolfaPlayer::beatValue() const
{
    if (!beat_)
        return {};
    return QVariantMap{{QStringLiteral("beat"), beat_->beat}, {QStringLiteral("downbeat"), beat_->downbeat},
                       {QStringLiteral("length"), beat_->length}, {QStringLiteral("meas"), beat_->meas},
                       {QStringLiteral("start"), beat_->start}, {QStringLiteral("sys"), beat_->sys}};
}

QCoro::Task<void> SolfaPlayer::play(const SolfaDoc& doc, bool metronome, QSet<int> muted, SolfaTimbre timbre,
                                    SolfaPlayOptions options)
{
    if (disposed_)
        co_return;
    stop();
    const int run = nextRun();
    QPointer<SolfaPlayer> self(this);
    PreparingCall preparing(this);
    std::optional<QString> failure;
    try {
        SolfaTimeline timeline = options.scope == SolfaPlayScope::fromSystem ? SolfaTimeline::build(doc, options.system)
            : options.scope == SolfaPlayScope::system ? SolfaTimeline::build(doc, {}, options.system)
                                                      : SolfaTimeline::build(doc);
        if (timeline.beats.empty())
            co_return;
        std::optional<double> resumeAt;
        if (options.resume) {
            const SolfaPlace& at = *options.resume;
            const auto found = std::find_if(timeline.beats.begin(), timeline.beats.end(), [&](const SolfaBeat& b) {
                return b.sys == at.sys && b.meas == at.meas && b.beat == at.beat;
            });
            if (found != timeline.beats.end())
                resumeAt = found->start;
        }
        // Always a worker of its own: a whole piece takes seconds, whatever the size of the score's text, and
        // writing its tens of megabytes is no work for the interface either.
        QFuture<std::shared_ptr<ScoreFolder>> rendering = onOneShotThread(
            [gate = gate_, run, root = places_.temporaryRoot, timeline, metronome, muted = std::move(muted),
             timbre]() -> std::shared_ptr<ScoreFolder> {
                if (!gate->isCurrent(run))
                    return nullptr;
                const QByteArray wav = SolfaSynth::render(timeline, metronome, muted, timbre);
                if (!gate->take(run))
                    return nullptr;
                auto folder = std::make_shared<ScoreFolder>(gate, root);
                writeFlushed(folder->file(), wav);
                // Overtaken while writing: the folder goes at once, here, and lets the next worker make its own.
                return gate->isCurrent(run) ? folder : nullptr;
            });
        QCoro::Task<std::shared_ptr<ScoreFolder>> written = movedResult(std::move(rendering));
        std::shared_ptr<ScoreFolder> folder = co_await written;
        // An overtaken play's folder, if the worker still found it current, goes with `folder`.
        if (!folder || !self || run != runId_)
            co_return;
        co_await start(run, std::move(timeline), std::move(folder), resumeAt);
    } catch (const SorelError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A play that a stop or a newer play overtook gave up: its failure is no one's news.
    if (failure && self && run == runId_) {
        const QString message = QStringLiteral("Lecture impossible : ") + *failure;
        setError(message);
        throw SolfaPlayError(message);
    }
}

QCoro::Task<void> SolfaPlayer::start(int run, SolfaTimeline timeline, std::shared_ptr<ScoreFolder> folder,
                                     std::optional<double> resumeAt)
{
    QPointer<SolfaPlayer> self(this);
    // Owned by the player from here: the next stop removes it, whatever this call still does.
    file_ = folder->file();
    folder_ = std::move(folder);
    const QString path = file_;
    timeline_ = std::move(timeline);
    if (!player_) {
        player_ = makePlayer_ ? makePlayer_() : nullptr;
        if (!player_)
            throw SolfaPlayError(QStringLiteral("lecteur audio indisponible"));
        applyAudioOutput(player_);
    }
    subscriptions_.push_back(player_->onPosition(this, [this](std::chrono::microseconds p) { onPosition(p); }));
    subscriptions_.push_back(player_->onCompleted(this, [this](bool ended) {
        if (ended)
            stop();
    }));
    player_->open(path, false);
    if (resumeAt && *resumeAt > 0) {
        seekTarget_ = *resumeAt;
        co_await durationKnown(*player_, durationWait);
        if (!self || run != runId_)
            co_return;
        player_->seek(std::chrono::milliseconds(std::llround(*resumeAt * 1000)));
    }
    player_->play();
    setPlaying(true);
    setError(std::nullopt);
}

int SolfaPlayer::nextRun()
{
    gate_->setCurrent(++runId_);
    return runId_;
}

void SolfaPlayer::stop()
{
    nextRun();
    for (const QMetaObject::Connection& connection : std::exchange(subscriptions_, {}))
        QObject::disconnect(connection);
    if (player_)
        player_->stop();
    setPlaying(false);
    setPaused(false);
    setBeat(std::nullopt);
    timeline_.reset();
    seekTarget_.reset();
    file_.clear();
    folder_.reset();
}

void SolfaPlayer::pause()
{
    if (!playing_ || paused_)
        return;
    setPaused(true);
    if (player_)
        player_->pause();
}

void SolfaPlayer::resume()
{
    if (!playing_ || !paused_)
        return;
    setPaused(false);
    if (player_)
        player_->play();
}

QString SolfaPlayer::toneFileName(const QList<int>& midi, SolfaTimbre timbre, double seconds)
{
    QString length = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!length.contains(u'.') && !length.contains(u'e'))
        length += QStringLiteral(".0");
    QStringList notes;
    for (int note : midi)
        notes.append(QString::number(note));
    return folderPrefix + solfaTimbreName(timbre) + u'_' + length + u'_' + notes.join(u'-') + QStringLiteral(".wav");
}

void SolfaPlayer::tone(const QList<int>& midi, SolfaTimbre timbre, double seconds)
{
    if (midi.isEmpty() || disposed_)
        return;
    // Never the shared temporary folder, nor the working folder a blank path would name.
    if (places_.toneFolder.isEmpty())
        throw SolfaPlayError(QStringLiteral("Son impossible : aucun dossier de cache"));
    const QString path = QDir(places_.toneFolder).filePath(toneFileName(midi, timbre, seconds));
    // A file of any other size was cut short or is not ours: made again.
    const QFileInfo existing(path);
    if (!existing.isFile() || existing.size() != 44 + 2 * SolfaSynth::chordSamples(seconds))
        writeFileAtomically(path, SolfaSynth::chord(midi, timbre, seconds));
    if (!tonePlayer_) {
        tonePlayer_ = makePlayer_ ? makePlayer_() : nullptr;
        if (!tonePlayer_)
            return;
        applyAudioOutput(tonePlayer_);
    }
    tonePlayer_->open(path, true);
}

void SolfaPlayer::dispose()
{
    if (disposed_)
        return;
    stop();
    disposed_ = true;
    player_.reset();
    tonePlayer_.reset();
}

void SolfaPlayer::onPosition(std::chrono::microseconds position)
{
    if (!timeline_ || !playing_ || paused_)
        return;
    const double t = double(position.count()) / 1'000'000;
    if (seekTarget_) {
        // The player lands on the audio frame nearest the target, a little before it as well.
        if (t + 0.01 < *seekTarget_)
            return;
        seekTarget_.reset();
    }
    const std::vector<SolfaBeat>& beats = timeline_->beats;
    const auto after = std::upper_bound(beats.begin(), beats.end(), t,
                                        [](double time, const SolfaBeat& b) { return time < b.start; });
    setBeat(after == beats.begin() ? std::nullopt : std::optional<SolfaBeat>(*(after - 1)));
}

void SolfaPlayer::setBeat(std::optional<SolfaBeat> beat)
{
    if (beat == beat_)
        return;
    beat_ = beat;
    emit beatChanged();
}

void SolfaPlayer::setPlaying(bool playing)
{
    if (playing == playing_)
        return;
    playing_ = playing;
    emit playingChanged();
}

void SolfaPlayer::setPaused(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    emit pausedChanged();
}

void SolfaPlayer::setError(std::optional<QString> error)
{
    if (error == error_)
        return;
    error_ = std::move(error);
    emit errorChanged();
}

void SolfaPlayer::endPreparing()
{
    if (--preparingCalls_ == 0)
        emit preparingChanged();
}

} // namespace sorel
