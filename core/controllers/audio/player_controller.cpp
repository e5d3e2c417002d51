/*
 * Drives one audio engine at a time for the open message and republishes its events as
 * PlayerState. open numbers each request with run_, and load then saves the old position, releases
 * the old engine and has start build the next one. Since each co_await can let another request in
 * or outlive the controller, the loading steps recheck a QPointer and the run number before
 * touching members. Commands such as play and seek go to the engine, and position and playing
 * changes come back through its signals. engine_ identifies the current engine, so handlers drop
 * events from any other.
 */
#include "core/controllers/audio/player_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/audio/audio_download_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/audio/audio_engine.h"
#include "core/services/settings/settings_controller.h"

#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtDebug>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

bool isAddress(const QString& source)
{
    return source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"));
}

// An already completed future lets callers co_await in the same way when there is nothing to wait
// for.
QFuture<void> finishedFuture()
{
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

// Rethrows the stored exception to find its type, so `failure` must not be null.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SorelError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace

// Like its siblings, copies the whole state and changes one field. Calls can be chained, so that
// onPosition publishes position and sentence in one setState and listeners never see one without
// the other.
PlayerState PlayerState::withPosition(microseconds value) const
{
    PlayerState next = *this;
    next.position = value;
    return next;
}

PlayerState PlayerState::withDuration(microseconds value) const
{
    PlayerState next = *this;
    next.duration = value;
    return next;
}

PlayerState PlayerState::withPlaying(bool value) const
{
    PlayerState next = *this;
    next.playing = value;
    return next;
}

PlayerState PlayerState::withSentence(std::optional<std::int64_t> id) const
{
    PlayerState next = *this;
    next.currentSentenceId = id;
    return next;
}

PlayerState PlayerState::withError(std::optional<QString> text) const
{
    PlayerState next = *this;
    next.error = std::move(text);
    return next;
}

PlayerController::PlayerController(PlayerSources sources, QObject* parent)
    : StateNotifier(PlayerState{}, parent)
    , sources_(std::move(sources))
    , pending_(finishedFuture())
{
}

PlayerController::~PlayerController()
{
    // Disconnected by hand because QObject would drop these connections only in its own
    // destructor, after this class's members are gone.
    for (const QMetaObject::Connection& connection : subscriptions_)
        QObject::disconnect(connection);
    // The engine travels as a coroutine parameter, not as a capture: parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda. The disposal can
    // therefore finish after the controller is gone.
    if (std::shared_ptr<AudioEngine> engine = std::exchange(engine_, nullptr))
        runDetached([](std::shared_ptr<AudioEngine> engine) -> QCoro::Task<void> {
            QCoro::Task<void> disposing = engine->dispose();
            co_await std::move(disposing);
        }(std::move(engine)));
}

// A package path that is not an existing file falls through to the server audio, and a cache entry
// counts only if its file is still on disk. Addresses are returned without being tried; load deals
// with one that fails.
std::optional<QString> PlayerController::chooseSource(const MessageSummary& message, const AudioCache* cache)
{
    if (message.packageAudio && !message.packageAudio->isEmpty()) {
        const QString& audio = *message.packageAudio;
        if (isAddress(audio))
            return audio;
        if (QFileInfo(audio).isFile())
            return audio;
    }
    if (message.remoteAudio) {
        if (cache)
            if (const std::optional<QString> file = cache->fileFor(*message.remoteAudio); file && QFileInfo(*file).isFile())
                return *file;
        return message.remoteAudio->url;
    }
    return std::nullopt;
}

std::chrono::steady_clock::time_point PlayerController::now() const
{
    return sources_.now ? sources_.now() : std::chrono::steady_clock::now();
}

double PlayerController::rate() const
{
    return sources_.settings ? sources_.settings->state().playbackRate : 1.0;
}

int PlayerController::syncOffsetMs() const
{
    return sources_.settings ? sources_.settings->state().syncOffsetMs : -250;
}

QCoro::Task<void> PlayerController::open(std::shared_ptr<const Message> message, bool autoplay)
{
    if (!message)
        co_return;
    QPointer<PlayerController> self(this);
    // The same message is not loaded twice. The future is copied first, because a later open
    // replaces pending_ while this one waits. close clears requested_, so the message loads afresh
    // after that.
    if (!requested_.isEmpty() && requested_ == message->summary().id) {
        const QFuture<void> pending = pending_;
        co_await pending;
        if (self && autoplay) {
            QCoro::Task<void> playing = play();
            co_await std::move(playing);
        }
        co_return;
    }
    // Taking a new number makes every earlier load stale; it notices at its next check.
    const std::uint64_t run = ++run_;
    requested_ = message->summary().id;
    // Held by this coroutine rather than by the controller, so those waiting on the future are
    // released even if the controller is destroyed meanwhile.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    pending_ = promise->future();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> loading = load(std::move(message), autoplay, run);
        co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // Finished before the rethrow, so a failed load also releases its waiters; the exception
    // itself goes to the caller of this open.
    promise->finish();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PlayerController::load(std::shared_ptr<const Message> message, bool autoplay, std::uint64_t run)
{
    QPointer<PlayerController> self(this);
    // The save comes first because start replaces the state, and with it the old message and its
    // position.
    const QFuture<void> saving = savePosition();
    co_await saving;
    // `self` is tested before run_, which is a member and may no longer exist.
    if (!self || run != run_)
        co_return;
    QCoro::Task<void> releasing = release();
    co_await std::move(releasing);
    if (!self || run != run_)
        co_return;
    const std::optional<QString> source = chooseSource(message->summary(), sources_.cache.get());
    // co_await is not allowed inside a catch handler, so the failure is kept and the fallback runs
    // after the block.
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> starting = start(message, source, run);
        if (!co_await std::move(starting))
            co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || run != run_)
        co_return;
    if (failure) {
        // Without a source the soundless clock itself failed, and there is nothing left to fall
        // back on.
        if (!source) {
            setState(state().withError(sorel::tr(QStringLiteral("Lecture impossible : {erreur}"),
                                                 {{QStringLiteral("erreur"), failureText(failure)}})));
            co_return;
        }
        qWarning().noquote() << QStringLiteral("Audio illisible (%1) : %2").arg(*source, failureText(failure));
        QCoro::Task<void> again = release();
        co_await std::move(again);
        if (!self || run != run_)
            co_return;
        QCoro::Task<bool> fallback = start(message, std::nullopt, run);
        if (!co_await std::move(fallback) || !self || run != run_)
            co_return;
        // Set after the second start, since start publishes a fresh state that would wipe an
        // earlier error. The message stays usable, with the clock running in place of sound.
        setState(state().withError(
            sorel::tr(QStringLiteral("Audio indisponible (serveur injoignable ?) : lecture guidée du texte."))));
    }
    if (autoplay && engine_) {
        QCoro::Task<void> playing = play();
        co_await std::move(playing);
    }
}

QCoro::Task<bool> PlayerController::start(std::shared_ptr<const Message> message, std::optional<QString> source,
                                          std::uint64_t run)
{
    QPointer<PlayerController> self(this);
    const MessageSummary& summary = message->summary();
    const bool simulated = !source.has_value();
    // The local shared_ptr keeps the engine alive across the awaits below, even when another
    // request releases engine_ in the meantime.
    std::shared_ptr<AudioEngine> engine = sources_.engines->make(simulated);
    engine_ = engine;
    PlayerState fresh;
    fresh.message = message;
    fresh.simulated = simulated;
    // True only when the source is the server address itself. A cached copy is a file path, so it
    // does not count as streaming and onPlaying starts no download for it.
    fresh.streaming = source && summary.remoteAudio && *source == summary.remoteAudio->url;
    // Published before subscribing, so the engine's first events update this message's state and
    // not the previous one's.
    setState(fresh);
    savesAllowed_ = false;
    subscribe(engine.get());

    QCoro::Task<void> loading = engine->load(milliseconds(summary.durationMs), source);
    co_await std::move(loading);
    if (!self || run != run_)
        co_return false;
    // A duration reported by the engine during the load wins; the stored one fills in only when
    // none came.
    if (state().duration <= microseconds(0))
        setState(state().withDuration(microseconds(milliseconds(summary.durationMs))));
    QCoro::Task<void> rating = engine->setRate(rate());
    co_await std::move(rating);
    if (!self || run != run_)
        co_return false;
    if (sources_.annotations) {
        const QFuture<std::optional<std::int64_t>> reading = sources_.annotations->positionFor(summary.id);
        co_await reading;
        if (!self || run != run_)
            co_return false;
        std::optional<std::int64_t> stored;
        // A SorelError thrown here costs only the resume point: the message then starts from the
        // beginning.
        try {
            stored = reading.result();
        } catch (const SorelError& error) {
            qWarning().noquote() << QStringLiteral("Position d'écoute illisible : ") + error.message();
        }
        if (stored && *stored > 0) {
            QCoro::Task<void> seeking = engine->seek(microseconds(milliseconds(*stored)));
            co_await std::move(seeking);
            if (!self || run != run_)
                co_return false;
            // Where it stands now, before the engine tells: a message left before that keeps this position.
            const microseconds resumed = milliseconds(*stored);
            // The same shift as in onPosition: stored at 12000 ms with an offset of -250, it looks
            // up the sentence at 12250 ms.
            const Sentence* sentence = message->sentenceAt(*stored - syncOffsetMs());
            setState(state().withPosition(resumed).withSentence(sentence ? std::optional<std::int64_t>(sentence->id)
                                                                           : std::nullopt));
        }
    }
    savesAllowed_ = true;
    // Counts as a save, so the first periodic one comes more than saveInterval after the load.
    lastSave_ = now();
    co_return true;
}

// Each handler captures the engine it was connected to and compares it with engine_, so a late
// event from a replaced engine is ignored. The connections are kept for release to cut.
void PlayerController::subscribe(AudioEngine* engine)
{
    subscriptions_.push_back(connect(engine, &AudioEngine::positionReported, this,
                                     [this, engine](qint64 us) { onPosition(engine, us); }));
    subscriptions_.push_back(connect(engine, &AudioEngine::durationReported, this, [this, engine](qint64 us) {
        if (engine == engine_.get())
            setState(state().withDuration(microseconds(us)));
    }));
    subscriptions_.push_back(connect(engine, &AudioEngine::playingChanged, this,
                                     [this, engine](bool playing) { onPlaying(engine, playing); }));
    subscriptions_.push_back(connect(engine, &AudioEngine::completedChanged, this, [this, engine](bool completed) {
        if (engine != engine_.get())
            return;
        // Follows the signal both ways, so an engine that leaves its end clears the flag that
        // makes play rewind.
        completed_ = completed;
        if (completed)
            setState(state().withPlaying(false));
    }));
}

QCoro::Task<void> PlayerController::release()
{
    savesAllowed_ = true;
    completed_ = false;
    // Members are emptied before the await below, so code running while the engine is being
    // disposed sees neither the old engine nor its connections.
    for (const QMetaObject::Connection& connection : std::exchange(subscriptions_, {}))
        QObject::disconnect(connection);
    const std::shared_ptr<AudioEngine> engine = std::exchange(engine_, nullptr);
    if (!engine)
        co_return;
    QCoro::Task<void> disposing = engine->dispose();
    co_await std::move(disposing);
}

void PlayerController::onPosition(const AudioEngine* engine, qint64 us)
{
    if (engine != engine_.get() || !state().message)
        return;
    // Subtracting a negative offset looks ahead: at 10000 ms with -250, the sentence at 10250 ms
    // is current, so it shows a quarter of a second early.
    const std::int64_t ms = us / 1000 - syncOffsetMs();
    const Sentence* sentence = state().message->sentenceAt(ms);
    setState(state()
                 .withPosition(microseconds(us))
                 .withSentence(sentence ? std::optional<std::int64_t>(sentence->id) : std::nullopt));
    // The result is not awaited. savePosition sets lastSave_ before it starts writing, so a slow
    // write does not trigger another save at the next report.
    if (savesAllowed_ && (!lastSave_ || now() - *lastSave_ > saveInterval))
        savePosition();
}

void PlayerController::onPlaying(const AudioEngine* engine, bool playing)
{
    if (engine != engine_.get())
        return;
    // Read before setState overwrites it; the test for a real pause needs the earlier value.
    const bool was = state().playing;
    setState(state().withPlaying(playing));
    // Only a pause after playing is kept: a player that opens paused says so before anything was heard.
    if (!playing && was && savesAllowed_)
        savePosition();
    if (playing && state().streaming)
        cacheInBackground();
}

QFuture<void> PlayerController::savePosition()
{
    if (!state().message || !sources_.annotations)
        return finishedFuture();
    lastSave_ = now();
    // Microseconds are cut to whole milliseconds: 12345678 becomes 12345.
    const qint64 ms = state().position.count() / 1000;
    QFuture<void> saving = sources_.annotations->savePosition(state().message->summary().id, ms,
                                                              state().currentSentenceId);
    // A SorelError ends as a warning, so load and close carry on when the database refuses the
    // write.
    return saving.onFailed([](const SorelError& error) {
        qWarning().noquote() << QStringLiteral("Position d'écoute non enregistrée : ") + error.message();
    });
}

void PlayerController::cacheInBackground()
{
    const std::shared_ptr<const Message> message = state().message;
    if (!message || !message->summary().remoteAudio || !sources_.downloads || !sources_.cache)
        return;
    const MessageSummary summary = message->summary();
    if (cacheAttempts_.contains(summary.id))
        return;
    // Marked before the download starts, so pausing and resuming does not launch a second one. The
    // mark is removed only on failure.
    cacheAttempts_.insert(summary.id);
    if (sources_.cache->isCached(*summary.remoteAudio))
        return;
    QPointer<PlayerController> self(this);
    // The summary is copied and the downloader shared, so the download needs nothing from the
    // controller; `self` is used only to clear the mark.
    runDetached([](QPointer<PlayerController> self, std::shared_ptr<AudioDownloadController> downloads,
                   MessageSummary summary) -> QCoro::Task<void> {
        try {
            QCoro::Task<void> downloading = downloads->download(summary);
            co_await std::move(downloading);
        } catch (...) {
            // Silent: a later playback tries again.
            if (self)
                self->cacheAttempts_.remove(summary.id);
        }
    }(self, sources_.downloads, summary));
}

QCoro::Task<void> PlayerController::play()
{
    if (const std::shared_ptr<AudioEngine> engine = engine_) {
        // A message played to its end starts again: the engine stays on its last frame, where play does nothing.
        if (completed_ || (state().duration > endMargin && state().position >= state().duration - endMargin)) {
            completed_ = false;
            QCoro::Task<void> rewinding = engine->seek(microseconds(0));
            co_await std::move(rewinding);
        }
        QCoro::Task<void> playing = engine->play();
        co_await std::move(playing);
    }
}

QCoro::Task<void> PlayerController::pause()
{
    if (const std::shared_ptr<AudioEngine> engine = engine_) {
        QCoro::Task<void> pausing = engine->pause();
        co_await std::move(pausing);
    }
}

QCoro::Task<void> PlayerController::togglePlay()
{
    QCoro::Task<void> toggling = state().playing ? pause() : play();
    co_await std::move(toggling);
}

QCoro::Task<void> PlayerController::seek(microseconds target)
{
    // The state is not changed here; the new position arrives when the engine reports it.
    target = std::max(target, microseconds(0));
    if (state().duration > microseconds(0))
        target = std::min(target, state().duration);
    if (const std::shared_ptr<AudioEngine> engine = engine_) {
        QCoro::Task<void> seeking = engine->seek(target);
        co_await std::move(seeking);
    }
}

QCoro::Task<void> PlayerController::skip(microseconds offset)
{
    QCoro::Task<void> seeking = seek(state().position + offset);
    co_await std::move(seeking);
}

QCoro::Task<void> PlayerController::stepSentence(int step)
{
    const std::shared_ptr<const Message> message = state().message;
    if (!message || message->sentences().isEmpty())
        co_return;
    const QList<Sentence>& sentences = message->sentences();
    qsizetype index = -1;
    if (state().currentSentenceId)
        for (qsizetype i = 0; i < sentences.size(); ++i)
            if (sentences[i].id == *state().currentSentenceId) {
                index = i;
                break;
            }
    // With no current sentence, any step goes to the first one. Otherwise the ends hold: in ten
    // sentences, a step of 1 from index 9 stays at 9.
    const qsizetype target = index < 0 ? 0 : std::clamp<qsizetype>(index + step, 0, sentences.size() - 1);
    QCoro::Task<void> seeking = seek(microseconds(milliseconds(sentences[target].startMs)));
    co_await std::move(seeking);
}

QCoro::Task<void> PlayerController::playFromSentence(std::shared_ptr<const Message> message, std::int64_t sentenceId)
{
    if (!message)
        co_return;
    QPointer<PlayerController> self(this);
    // Opened without autoplay, so the resume position is not heard before the jump. An unknown
    // sentence id leaves the message open without starting it.
    QCoro::Task<void> opening = open(message, false);
    co_await std::move(opening);
    if (!self)
        co_return;
    if (const Sentence* sentence = message->sentenceById(sentenceId)) {
        QCoro::Task<void> seeking = seek(microseconds(milliseconds(sentence->startMs)));
        co_await std::move(seeking);
        if (!self)
            co_return;
        QCoro::Task<void> playing = play();
        co_await std::move(playing);
    }
}

QCoro::Task<void> PlayerController::setRate(double rate)
{
    QPointer<PlayerController> self(this);
    // Stored first because start reads the rate from the settings for each new engine; engine_ is
    // looked up after the wait, so the rate reaches whichever engine is current then.
    if (sources_.settings) {
        const QFuture<void> storing = sources_.settings->setPlaybackRate(rate);
        co_await storing;
        if (!self)
            co_return;
    }
    if (const std::shared_ptr<AudioEngine> engine = engine_) {
        QCoro::Task<void> rating = engine->setRate(rate);
        co_await std::move(rating);
    }
}

QCoro::Task<void> PlayerController::close()
{
    QPointer<PlayerController> self(this);
    // A load under way stops at its next step.
    ++run_;
    requested_.clear();
    // Pausing before the save lets the position settle. The explicit save below also covers a
    // player that was already paused, for which onPlaying saves nothing.
    if (const std::shared_ptr<AudioEngine> engine = engine_) {
        QCoro::Task<void> pausing = engine->pause();
        co_await std::move(pausing);
        if (!self)
            co_return;
    }
    const QFuture<void> saving = savePosition();
    co_await saving;
    if (!self)
        co_return;
    QCoro::Task<void> releasing = release();
    co_await std::move(releasing);
    if (self)
        setState(PlayerState{});
}

} // namespace sorel
