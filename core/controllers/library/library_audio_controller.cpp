/*
 * Plays the entries of a play queue through a library player and mirrors the player's callbacks
 * into the published state. Starting a list, choosing an entry, moving on or back and reaching the
 * end of a file all pick an item from the queue and hand it to open(), which starts the sound
 * first and awaits the spectrum afterwards. sendClock() turns the position, the time and the rate
 * into the clock given to the outputs, and position reports are checked against that clock. The
 * providers at the end connect all this to the installed player, the analyser and projection.
 */
#include "core/controllers/library/library_audio_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/error.h"
#include "core/json/json.h"
#include "core/models/media/media_transport.h"
#include "core/services/audio/audio_output.h"
#include "core/services/media/library_player.h"
#include "core/services/media/media_library.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/services/spectrum/spectrum_analysis.h"
#include "core/services/spectrum/spectrum_analyzer.h"

#include <QDateTime>
#include <QPointer>

#include <cmath>
#include <cstdlib>
#include <exception>

namespace sorel {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Drops the fraction: 1999 µs give 1 ms.
std::int64_t millisecondsOf(microseconds value)
{
    return value.count() / 1000;
}

// A coroutine of its own, so that the analyser is held by the frame rather than by a lambda's captures.
QCoro::Task<QString> analyzeWith(std::shared_ptr<SpectrumAnalyzer> analyzer, QString path)
{
    // The analyser may have been built without a decoder, so this is checked first; open() shows
    // the text as the reason for the missing spectrum.
    if (!installedAudioDecoders())
        throw SpectrumError(sorel::tr(QStringLiteral("Aucun décodeur audio")));
    QCoro::Task<QString> analysis = analyzer->analyze(std::move(path));
    QString file = co_await analysis;
    co_return file;
}

} // namespace

bool LibraryAudioState::hasNext() const
{
    // With three entries and index 2, 3 < 3 fails and only `all` gives true. An index of -1, when
    // nothing is open, gives false even under `all`.
    return index >= 0 && (index + 1 < queue.size() || repeat == PlayRepeat::all);
}

LibraryAudioController::LibraryAudioController(Collaborators collaborators, QObject* parent)
    : StateNotifier(LibraryAudioState{}, parent)
    , with_(std::move(collaborators))
{
}

LibraryAudioController::~LibraryAudioController()
{
    // Disconnected before the player stops, so that no callback from stop() reaches a controller
    // being destroyed. Other owners may also keep the shared player alive after this.
    for (const QMetaObject::Connection& connection : subscriptions_)
        QObject::disconnect(connection);
    if (player_)
        player_->stop();
}

void LibraryAudioController::publish(const std::function<void(LibraryAudioState&)>& change)
{
    // The change is made on a copy and set in one go, so listeners see all the fields of one
    // change together.
    LibraryAudioState next = state();
    change(next);
    setState(std::move(next));
}

bool LibraryAudioController::ensurePlayer()
{
    if (player_)
        return true;
    // When no player can be made, player_ stays null and the next open tries again.
    player_ = with_.makePlayer ? with_.makePlayer() : nullptr;
    if (!player_)
        return false;
    // Applies an output choice made before the player existed, when setPreListen() could only
    // record it.
    if (with_.route)
        with_.route(player_, state().preListen);
    subscriptions_.push_back(player_->onPlaying(this, [this](bool playing) {
        publish([playing](LibraryAudioState& s) { s.playing = playing; });
        sendClock();
    }));
    subscriptions_.push_back(player_->onDuration(this, [this](microseconds duration) {
        publish([duration](LibraryAudioState& s) { s.duration = duration; });
    }));
    // The flag is not used here: sendClock() asks the player itself whether it is buffering.
    subscriptions_.push_back(player_->onBuffering(this, [this](bool) { sendClock(); }));
    subscriptions_.push_back(player_->onPosition(this, [this](microseconds position) { positionReported(position); }));
    subscriptions_.push_back(player_->onCompleted(this, [this](bool reached) {
        if (reached)
            runDetached(completed());
    }));
    subscriptions_.push_back(player_->onError(this, [this](const QString& message) {
        publish([message](LibraryAudioState& s) { s.error = message; });
    }));
    return true;
}

QCoro::Task<void> LibraryAudioController::open(MediaItem item)
{
    const QPointer<LibraryAudioController> self(this);
    if (!ensurePlayer()) {
        publish([](LibraryAudioState& s) { s.error = sorel::tr(QStringLiteral("Lecteur audio indisponible")); });
        co_return;
    }
    // Marks this call as the latest. The number is compared again after each point where another
    // open() or a stop() may have come in between.
    const int run = ++openCounter_;
    const QString path = item.path;
    // Everything that belonged to the previous file is reset in one change, so its spectrum,
    // duration or error never appears beside the new item.
    publish([&](LibraryAudioState& s) {
        s.item = item;
        s.spectrum.clear();
        s.analyzing = true;
        s.position = microseconds(0);
        s.duration = microseconds(0);
        s.queue = queue_ ? queue_->ordered() : QList<MediaItem>{item};
        s.index = queue_ ? queue_->position() : 0;
        s.error.reset();
    });
    const LibraryAudioState now = state();
    // Loop mode and level are set before the file opens, so that it starts with them. They come
    // from the state, which also holds choices made while there was no player.
    player_->setLoopFile(now.repeat == PlayRepeat::one);
    player_->setVolume(PlayerLevel{now.volume, now.muted}.heard());
    player_->open(path, true);
    if (now.rate != 1)
        player_->setRate(now.rate);
    // A callback run during the calls above may already have opened or stopped something else; the
    // clock is then no longer this call's to send.
    if (run != openCounter_)
        co_return;
    // Sent ahead of the analysis, with an empty spectrum, so the outputs have the position while
    // the spectrum is being made.
    sendClock();
    if (!with_.analyze)
        co_return;
    std::optional<QString> spectrum;
    QString failure;
    try {
        QCoro::Task<QString> analysis = with_.analyze(path);
        spectrum = co_await analysis;
    } catch (const SorelError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The order matters: openCounter_ is a member and can be read only once self is known to be
    // alive.
    if (!self || run != openCounter_)
        co_return;
    const bool sameItem = state().item && state().item->path == path;
    if (spectrum) {
        if (!sameItem)
            co_return;
        publish([&](LibraryAudioState& s) {
            s.spectrum = *spectrum;
            s.analyzing = false;
        });
        // The first clock had no spectrum; this one carries it.
        sendClock();
        co_return;
    }
    // A failed analysis only sets the error text; the sound plays on.
    if (sameItem)
        publish([&](LibraryAudioState& s) {
            s.analyzing = false;
            s.error = sorel::tr(QStringLiteral("Spectre indisponible : {erreur}"), {{QStringLiteral("erreur"), failure}});
        });
    sendClock();
}

void LibraryAudioController::sendClock(std::optional<microseconds> position)
{
    // Also keeps late player events from bringing a clock back after stop() has cleared the item.
    if (!state().item)
        return;
    // The position given comes first, then the player's, then the published one. A time-pos value,
    // when the player has one, replaces them all: 12.3456 s become 12346 ms.
    std::int64_t positionMs = millisecondsOf(position ? *position : player_ ? player_->position() : state().position);
    if (const std::optional<double> exact = exactPosition())
        positionMs = std::llround(*exact * 1000);
    const std::int64_t now = with_.nowMs ? with_.nowMs() : QDateTime::currentMSecsSinceEpoch();
    // Buffering counts as not playing, because the sound is standing still even though the player
    // has not been paused.
    const bool playing = player_ && player_->playing() && !player_->buffering();
    // Kept even without setAudio, as positionReported() compares later positions with it.
    lastClock_ = AudioClock::make(state().spectrum, positionMs, now, playing, state().rate);
    if (with_.setAudio)
        with_.setAudio(lastClock_->toJson());
}

void LibraryAudioController::positionReported(microseconds position)
{
    const std::int64_t now = with_.nowMs ? with_.nowMs() : QDateTime::currentMSecsSinceEpoch();
    // With a publication at 0 ms, reports at 100 and 200 ms are held back and one at 260 ms goes
    // out. A move from 10 s to 12.5 s is 2,500,000 µs, over the limit, and is published at once.
    if (now - lastPublishedMs_ >= 250 || std::abs((position - state().position).count()) > 1'000'000) {
        lastPublishedMs_ = now;
        publish([position](LibraryAudioState& s) { s.position = position; });
    }
    if (!lastClock_)
        return;
    // If the last clock predicts 10,500 ms and the player reports 10,250, the gap of 250 ms
    // exceeds 200 and a new clock is sent.
    const std::int64_t predicted = std::llround(lastClock_->secondsAt(now) * 1000);
    if (std::abs(predicted - millisecondsOf(position)) > 200 || now - lastClock_->atMs > 2000)
        sendClock();
}

QCoro::Task<void> LibraryAudioController::completed()
{
    // Under `one` the player loops the file itself, so moving on here would break the loop.
    if (state().repeat == PlayRepeat::one || !queue_)
        co_return;
    const std::optional<MediaItem> next = queue_->next(state().repeat, true);
    // End of the list: the item stays open in the state, and the clock tells the outputs that the
    // sound has ended.
    if (!next) {
        sendClock();
        co_return;
    }
    QCoro::Task<void> opening = open(*next);
    co_await opening;
}

QCoro::Task<void> LibraryAudioController::playList(QList<MediaItem> items, QString source, int start)
{
    if (items.isEmpty())
        co_return;
    // Replaces the former queue entirely. If it has no current entry, the source is still
    // published but no file is opened.
    queue_.emplace(std::move(items), start, state().shuffle);
    publish([&](LibraryAudioState& s) { s.source = source; });
    const std::optional<MediaItem> current = queue_->current();
    if (!current)
        co_return;
    QCoro::Task<void> opening = open(*current);
    co_await opening;
}

QCoro::Task<void> LibraryAudioController::playQueued(int position)
{
    if (!queue_ || position < 0 || position >= state().queue.size())
        co_return;
    // The position counts in the shown play order, while jumpTo() takes an index into items().
    // Under shuffle the two differ, so the path links them: the first shown entry may be the fifth
    // item.
    const MediaItem entry = state().queue.at(position);
    const std::optional<MediaItem> item = queue_->jumpTo(indexOfPath(queue_->items(), entry.path));
    if (!item)
        co_return;
    QCoro::Task<void> opening = open(*item);
    co_await opening;
}

QCoro::Task<void> LibraryAudioController::next()
{
    if (!queue_)
        co_return;
    const std::optional<MediaItem> item = queue_->next(state().repeat);
    // With no further entry the open file is left as it is.
    if (!item)
        co_return;
    QCoro::Task<void> opening = open(*item);
    co_await opening;
}

QCoro::Task<void> LibraryAudioController::previous()
{
    // -1 stands for the absence of a queue.
    if (previousRestarts(state().position, queue_ ? queue_->position() : -1, state().repeat)) {
        seek(microseconds(0));
        co_return;
    }
    const std::optional<MediaItem> item = queue_->previous(state().repeat);
    if (!item)
        co_return;
    QCoro::Task<void> opening = open(*item);
    co_await opening;
}

void LibraryAudioController::toggle()
{
    if (!player_)
        return;
    // Tested first: a finished file has to go back to its start before it can be heard again.
    if (player_->completed()) {
        player_->seek(milliseconds(0));
        player_->play();
    } else if (player_->playing()) {
        player_->pause();
    } else {
        player_->play();
    }
}

void LibraryAudioController::pause()
{
    if (player_)
        player_->pause();
}

void LibraryAudioController::seek(microseconds position)
{
    // The player takes whole milliseconds, the state keeps the microseconds: 1,234,567 µs are sent
    // as 1234 ms.
    if (player_)
        player_->seek(std::chrono::duration_cast<milliseconds>(position));
    // Published without waiting for the player's next report, which positionReported() might hold
    // back.
    publish([position](LibraryAudioState& s) { s.position = position; });
    sendClock(position);
}

void LibraryAudioController::skip(microseconds delta)
{
    // Because seek() publishes its target at once, quick skips add up: from 10 s, two skips of 10
    // s in a long file lead to 20 s and then 30 s.
    seek(skipTarget(state().position, delta, state().duration));
}

void LibraryAudioController::setVolume(double volume)
{
    applyLevel(PlayerLevel::requested(volume));
}

void LibraryAudioController::toggleMute()
{
    applyLevel(PlayerLevel{state().volume, state().muted}.muteToggled());
}

// The state keeps the volume and the mute flag apart, while the player gets the single level that
// heard() makes of them. Without a player the values wait in the state until open() applies them.
void LibraryAudioController::applyLevel(PlayerLevel level)
{
    publish([level](LibraryAudioState& s) {
        s.volume = level.volume;
        s.muted = level.muted;
    });
    if (player_)
        player_->setVolume(level.heard());
}

void LibraryAudioController::setShuffle(bool on)
{
    // The queue is reordered first; its order and the place in it are then read back together,
    // since an index from the old order would point at another entry.
    if (queue_)
        queue_->setShuffle(on);
    publish([&](LibraryAudioState& s) {
        s.shuffle = on;
        if (queue_) {
            s.queue = queue_->ordered();
            s.index = queue_->position();
        }
    });
}

void LibraryAudioController::setRate(double rate)
{
    // Must precede sendClock(), which takes the rate from the state.
    publish([rate](LibraryAudioState& s) { s.rate = rate; });
    if (player_)
        player_->setRate(rate);
    sendClock();
}

void LibraryAudioController::setRepeat(PlayRepeat repeat)
{
    publish([repeat](LibraryAudioState& s) { s.repeat = repeat; });
    // Only `one` concerns the player; the other modes are applied when the queue is asked for its
    // next or previous entry.
    if (player_)
        player_->setLoopFile(repeat == PlayRepeat::one);
}

void LibraryAudioController::setPreListen(bool on)
{
    publish([on](LibraryAudioState& s) { s.preListen = on; });
    // Without a player the choice is only recorded, and ensurePlayer() routes by it later.
    if (player_ && with_.route)
        with_.route(player_, on);
}

void LibraryAudioController::forget(const MediaItem& item)
{
    // Stopping first empties the item, which is why the steps below may find nothing open.
    if (state().item && state().item->path == item.path)
        stop();
    if (!queue_ || indexOfPath(queue_->items(), item.path) < 0)
        return;
    QList<MediaItem> rest;
    for (const MediaItem& entry : queue_->items())
        if (entry.path != item.path)
            rest.append(entry);
    // The queue is rebuilt without the file, then moved back to the open one, then shuffled again
    // if needed. With A, B, C and B open, forgetting A leaves B, C and jumps to index 0, so B goes
    // on playing undisturbed.
    queue_.emplace(std::move(rest));
    if (state().item)
        queue_->jumpTo(indexOfPath(queue_->items(), state().item->path));
    if (state().shuffle)
        queue_->setShuffle(true);
    publish([&](LibraryAudioState& s) {
        s.queue = queue_->ordered();
        // Without an open item the index has to be -1, whatever place the queue holds, or
        // hasNext() would count from an entry that is not open.
        s.index = s.item ? queue_->position() : -1;
    });
}

void LibraryAudioController::stop()
{
    // Moved before anything else, so an open() still awaiting its spectrum finds another number
    // and publishes nothing.
    ++openCounter_;
    if (player_)
        player_->stop();
    publish([](LibraryAudioState& s) {
        s.item.reset();
        s.playing = false;
        s.position = microseconds(0);
        s.duration = microseconds(0);
        s.spectrum.clear();
        s.analyzing = false;
        s.index = -1;
    });
    // With no last clock, position reports that still arrive are not compared and send nothing.
    lastClock_.reset();
    // Comes last: a callback from the player's stop() could still have sent a clock while the item
    // was set, and this takes it away.
    if (with_.setAudio)
        with_.setAudio(std::nullopt);
}

std::optional<double> LibraryAudioController::exactPosition() const
{
    if (!player_)
        return std::nullopt;
    const std::optional<QString> text = player_->timePos();
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double seconds = text->toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

const Provider<SpectrumAnalyzer>& spectrumAnalyzerProvider()
{
    // One static object, so that every caller gets the same provider.
    static const Provider<SpectrumAnalyzer> provider(
        QStringLiteral("spectrumAnalyzer"),
        [](Ref& ref) {
            std::shared_ptr<MediaLibrary> library = ref.watch(mediaLibraryProvider());
            const MakeAudioDecoder make = installedAudioDecoders();
            // A null decoder is allowed here; analyzeWith() looks for an installed one before each
            // analysis.
            return std::make_shared<SpectrumAnalyzer>(library->spectra(), make ? make() : nullptr);
        },
        {mediaLibraryProvider()});
    return provider;
}

const Provider<LibraryAudioController>& libraryAudioProvider()
{
    static const Provider<LibraryAudioController> provider(
        QStringLiteral("libraryAudio"),
        [](Ref& ref) {
            std::shared_ptr<ProjectionController> projection = ref.read(projectionControllerProvider());
            std::shared_ptr<SpectrumAnalyzer> analyzer = ref.read(spectrumAnalyzerProvider());
            // nowMs is left unset, so the times come from the system clock.
            LibraryAudioController::Collaborators with;
            with.makePlayer = []() -> std::shared_ptr<LibraryPlayer> {
                // Looked up when a player is needed, not when the controller is built, so a
                // factory installed in between is still found.
                const MakeLibraryPlayer make = installedLibraryPlayers();
                return make ? make(LibraryPlayerKind::audio) : nullptr;
            };
            with.route = [](const std::shared_ptr<AudioOutputPlayer>& player, bool inspector) {
                applyAudioOutput(player, inspector);
            };
            // Weak, so the audio controller does not keep projection alive; once projection is
            // gone, clocks are dropped.
            const std::weak_ptr<ProjectionController> weakProjection = projection;
            with.setAudio = [weakProjection](const std::optional<Json>& clock) {
                if (const std::shared_ptr<ProjectionController> target = weakProjection.lock())
                    target->setAudio(clock);
            };
            // The analyser passes as a parameter into the coroutine's own frame and so lives until
            // the analysis ends, even if this function object goes first.
            with.analyze = [analyzer](QString path) { return analyzeWith(analyzer, std::move(path)); };
            return std::make_shared<LibraryAudioController>(std::move(with));
        },
        {mediaLibraryProvider(), projectionControllerProvider()});
    return provider;
}

} // namespace sorel
