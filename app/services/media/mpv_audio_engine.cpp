/*
 * Drives one shared player as an audio engine: the player's signals are turned into engine events,
 * with seconds becoming microseconds. A load opens the source, waits for the player to report
 * success or failure, then waits a limited time for a duration if none is known. Both waits are
 * promises held in members, so that disposal can finish them from outside the coroutine. Disposal
 * also drops the player, after which the controls do nothing and a new load fails.
 */
#include "app/services/media/mpv_audio_engine.h"

#include "core/app/translations.h"
#include "core/services/audio/audio_output.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace sorel::app {
namespace {

// Rounds to the nearest microsecond: 1.2345678 s gives 1,234,568.
qint64 microsecondsOf(double seconds)
{
    return std::llround(seconds * 1'000'000);
}

} // namespace

MpvAudioEngine::MpvAudioEngine(std::shared_ptr<MpvPlayer> player, std::chrono::milliseconds waitForDuration,
                               QObject* parent)
    : AudioEngine(parent)
    , player_(std::move(player))
    , waitForDuration_(waitForDuration)
{
    MpvPlayer* p = player_.get();
    connections_.push_back(connect(p, &MpvPlayer::positionChanged, this,
                                   [this](double seconds) { emit positionReported(microsecondsOf(seconds)); }));
    // A duration of zero or less means the length is not known, so it is not passed on.
    connections_.push_back(connect(p, &MpvPlayer::durationChanged, this, [this](double seconds) {
        if (seconds > 0)
            emit durationReported(microsecondsOf(seconds));
    }));
    connections_.push_back(connect(p, &MpvPlayer::pausedChanged, this, [this] { reportPlaying(); }));
    connections_.push_back(connect(p, &MpvPlayer::eofReachedChanged, this, [this](bool reached) {
        if (reached)
            emit completedChanged(true);
    }));
}

MpvAudioEngine::~MpvAudioEngine()
{
    // The player is shared and may outlive this engine, so its signals are cut before the members
    // they use are destroyed.
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
}

QString MpvAudioEngine::addressFor(const QString& source)
{
    if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://")))
        return source;
    return QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

void MpvAudioEngine::reportPlaying()
{
    // The player is paused while it opens, and says so from its start: playing begins with a loaded file.
    const bool playing = loaded_ && player_ && !player_->isPaused();
    // Emits on a change only, so several triggers leading to the same state give one event.
    if (playing == playing_)
        return;
    playing_ = playing;
    emit playingChanged(playing);
}

QCoro::Task<void> MpvAudioEngine::load(std::chrono::milliseconds, std::optional<QString> source)
{
    if (!source || source->isEmpty())
        throw AudioSourceError(sorel::tr(QStringLiteral("Aucun fichier audio")));
    if (!player_)
        throw AudioSourceError(sorel::tr(QStringLiteral("Lecteur audio indisponible")));
    // The engine may be destroyed while the coroutine is suspended, so members are touched after a
    // wait only once this pointer is checked.
    QPointer<MpvAudioEngine> self(this);
    auto opened = std::make_shared<QPromise<QString>>();
    opened->start();
    const auto settle = [opened](const QString& failure) {
        // The first report settles the wait; a later one must not add a second result.
        if (opened->future().isFinished())
            return;
        opened->addResult(failure);
        opened->finish();
    };
    const QMetaObject::Connection loadedConnection =
        connect(player_.get(), &MpvPlayer::fileLoaded, this, [settle] { settle(QString()); });
    // An empty text stands for success, so a failure without a message needs a text of its own.
    const QMetaObject::Connection failedConnection = connect(
        player_.get(), &MpvPlayer::openFailed, this,
        [settle](const QString& message) { settle(message.isEmpty() ? QStringLiteral("erreur") : message); });
    // From here until the new file is loaded, reportPlaying counts the engine as not playing,
    // whatever the pause state.
    loaded_ = false;
    opening_ = opened;
    player_->openAddress(addressFor(*source), false);
    const QFuture<QString> opening = opened->future();
    co_await opening;
    if (!self)
        co_return;
    disconnect(loadedConnection);
    disconnect(failedConnection);
    opening_.reset();
    // Released meanwhile: nothing is left to load.
    if (!player_)
        co_return;
    const QString failure = opening.result();
    if (!failure.isEmpty())
        throw AudioSourceError(failure);
    loaded_ = true;
    // A resume that came during the opening was held back by loaded_, so the state is worked out
    // again here.
    reportPlaying();
    // The player is checked again because a receiver of playingChanged may have disposed the
    // engine.
    if (!player_ || player_->duration() > 0)
        co_return;

    // A stream may tell its length late or never: that is no failure, the wait only ends.
    auto known = std::make_shared<QPromise<void>>();
    known->start();
    const auto end = [known] {
        if (!known->future().isFinished())
            known->finish();
    };
    const QMetaObject::Connection durationConnection =
        connect(player_.get(), &MpvPlayer::durationChanged, this, [end](double seconds) {
            if (seconds > 0)
                end();
        });
    // The duration, this timer or dispose may come first; the guard in end makes the later ones
    // harmless.
    QTimer::singleShot(waitForDuration_, this, end);
    durationKnown_ = known;
    const QFuture<void> waiting = known->future();
    co_await waiting;
    if (self) {
        disconnect(durationConnection);
        durationKnown_.reset();
    }
}

QCoro::Task<void> MpvAudioEngine::play()
{
    if (player_)
        player_->setPaused(false);
    co_return;
}

QCoro::Task<void> MpvAudioEngine::pause()
{
    if (player_)
        player_->setPaused(true);
    co_return;
}

QCoro::Task<void> MpvAudioEngine::seek(std::chrono::microseconds position)
{
    if (player_)
        player_->seek(double(position.count()) / 1'000'000);
    co_return;
}

QCoro::Task<void> MpvAudioEngine::setRate(double rate)
{
    if (player_)
        player_->setSpeed(rate);
    co_return;
}

QCoro::Task<void> MpvAudioEngine::dispose()
{
    // Cut before the pause below, so that disposal emits no playing event. The exchange leaves the
    // list empty, which makes a second call harmless.
    for (const QMetaObject::Connection& connection : std::exchange(connections_, {}))
        disconnect(connection);
    // A load still waiting ends now, quietly.
    if (const auto opened = std::exchange(opening_, nullptr); opened && !opened->future().isFinished()) {
        // The empty text reads as no failure, and load then returns without an error because
        // player_ is null.
        opened->addResult(QString());
        opened->finish();
    }
    if (const auto known = std::exchange(durationKnown_, nullptr); known && !known->future().isFinished())
        known->finish();
    if (player_)
        // Stops the sound now; the player itself goes on the thread it lives on.
        player_->setPaused(true);
    player_.reset();
    co_return;
}

void installMpvAudioEngines()
{
    installSoundingAudioEngines([]() -> std::shared_ptr<AudioEngine> {
        std::shared_ptr<MpvPlayer> player = makeMpvPlayer(MpvPlayerKind::audio);
        if (!player)
            return nullptr;
        // The output is applied while the player is still held here, before the engine takes it
        // over.
        applyAudioOutput(player);
        return std::make_shared<MpvAudioEngine>(std::move(player));
    });
}

} // namespace sorel::app

#include "moc_mpv_audio_engine.cpp"
