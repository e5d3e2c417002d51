/*
 * Edits one solfa score in place and keeps its history, revisions and saving in step. A change
 * goes through `apply`, which records a snapshot for undo, runs the change on the entry's document
 * and normalizes it; `changed` then moves the revisions, publishes the state and starts the
 * autosave delay. Those revisions are the keys of the caches behind `typicalSystemNeed`,
 * `measureLabels` and `systemView`. Playback and failed writes come back through listeners that
 * publish an altered copy of the state. The destructor only disconnects, so `dispose` has to run
 * first to save a pending change and stop playback.
 */
#include "core/controllers/scores/score_editor_controller.h"

#include "core/app/uncaught_error.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"

#include <algorithm>
#include <chrono>

namespace sorel {
namespace {

std::int64_t systemMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The player shows its own failures; the editor only starts it.
QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    // The await stands inside the try, so an exception raised at any point of the task ends here
    // and does not reach `runDetached`.
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// What `SolfaDoc::normalized` does to one system, for a change that kept to it: the rest is in shape already.
void normalizeSystem(SolfaDoc& doc, int index)
{
    SolfaSystem& system = doc.systems[std::size_t(index)];
    const int voices = system.voiceCount(doc.voiceCount());
    const int timeBeats = beatsOfTime(doc.time);
    // Measures are fitted before the lyrics, each to its own beat count. Lyrics of a voice the
    // system does not have are dropped: with 4 voices, an entry under voice 4 goes, as does one
    // without verses.
    for (SolfaMeasure& measure : system.measures)
        measure.fit(voices, measure.beatCount(timeBeats));
    std::erase_if(system.lyrics, [voices](const auto& entry) {
        return entry.first < 0 || entry.first >= voices || entry.second.isEmpty();
    });
    system.fitLyrics(timeBeats);
}

} // namespace

size_t qHash(const SolfaCursor& cursor, size_t seed)
{
    // `has_value` is hashed too, so that a cursor without a verse and one whose verse is -1 feed
    // different values to the hash.
    return qHashMulti(seed, cursor.system, cursor.measure, cursor.voice, cursor.beat, cursor.verse.value_or(-1),
                      cursor.verse.has_value());
}

ScoreEditorController::Saving ScoreEditorController::Saving::to(ScoresController& scores)
{
    // The functions hold `scores` by reference: it must outlive the editor that uses them.
    return {[&scores](const std::shared_ptr<ScoreEntry>& entry) { scores.saved(entry); },
            [&scores] { return scores.failedIds(); },
            [&scores](QObject* context, std::function<void()> listener) {
                return QObject::connect(&scores, &ScoresController::failedIdsChanged, context, std::move(listener));
            },
            [&scores](const QString& id) { return scores.failureOf(id); }};
}

ScoreEditorController::ScoreEditorController(std::shared_ptr<ScoreEntry> entry, Saving saving,
                                             std::unique_ptr<ScorePlayback> playback,
                                             std::unique_ptr<DelayTimer> timer, Clock clock, QObject* parent)
    : StateNotifier(ScoreEditorState{}, parent)
    , entry_(std::move(entry))
    , saving_(std::move(saving))
    , playback_(std::move(playback))
    , timer_(timer ? std::move(timer) : std::make_unique<QtDelayTimer>())
    , clock_(clock ? std::move(clock) : Clock(&systemMicroseconds))
    , current_(ScoreSnapshot::of(*entry_->doc))
{
    // `current_` already holds the document as it was before any edit; the first `apply` puts it
    // on the undo stack.
    if (saving_.onFailedIdsChanged)
        failedIdsConnection_ = saving_.onFailedIdsChanged(this, [this] { failedIdsChanged(); });
    playback_->onChanged([this] { playbackChanged(); });
}

ScoreEditorController::~ScoreEditorController()
{
    QObject::disconnect(failedIdsConnection_);
}

SolfaDoc& ScoreEditorController::doc() const
{
    // The document belongs to the entry, which is also what the save hands over. `restore` assigns
    // it anew, so a reference must not be kept across an undo or redo.
    return *entry_->doc;
}

int ScoreEditorController::timeBeats() const
{
    return beatsOfTime(doc().time);
}

// ---- changes

void ScoreEditorController::edit(const Change& change, std::optional<QString> group, std::optional<int> system)
{
    // The one index says both which system is redrawn and which is normalized, so the change must
    // not touch anything outside that system.
    apply(change, std::move(group), system, system);
}

void ScoreEditorController::apply(const Change& change, std::optional<QString> group, std::optional<int> system,
                                  std::optional<int> within)
{
    const std::int64_t now = clock_();
    // Edits of the same group merge while each follows the last within `mergeMicroseconds`; the
    // delay runs from the last edit, not from the start of the step. Three quick edits of one
    // group thus leave one snapshot, taken before the first, and one undo takes back all three. An
    // edit without a group always opens a step.
    const bool newStep = !group || group != lastGroup_ || now - lastEditTime_ > mergeMicroseconds;
    if (newStep) {
        undoStack_.append(current_);
        if (undoStack_.size() > undoLimit)
            undoStack_.removeFirst();
        redoStack_.clear();
    }
    lastGroup_ = std::move(group);
    lastEditTime_ = now;
    SolfaDoc& document = doc();
    // Counted before the change: if it adds or removes a system, the index may no longer name the
    // same one, and the whole document is normalized instead.
    const std::size_t systems = document.systems.size();
    change(document);
    if (within && *within >= 0 && std::size_t(*within) < systems && document.systems.size() == systems) {
        normalizeSystem(document, *within);
    } else {
        within.reset();
        document.normalized();
    }
    // Taken after normalizing, so the history holds documents already in shape.
    current_ = ScoreSnapshot::after(current_, document, within);
    ScoreEditorState next = state();
    // The change may have removed the place the cursor stood on, so it is checked before the state
    // is published.
    clampCursor(next);
    changed(next, true, system);
}

void ScoreEditorController::changed(ScoreEditorState& next, bool sheet, std::optional<int> system)
{
    next.revision += 1;
    if (sheet) {
        // A change kept to one system moves only that system's counter: sheet 4, system 3 becomes
        // sheet 4, system 4. Any other sheet change moves the sheet to 5 and starts the system
        // counters over, so a cache must compare both numbers.
        if (system) {
            next.systemRevisions[*system] = next.systemRevision(*system) + 1;
        } else {
            next.sheetRevision += 1;
            next.systemRevisions.clear();
        }
    }
    next.dirty = true;
    next.canUndo = !undoStack_.isEmpty();
    next.canRedo = !redoStack_.isEmpty();
    changedSinceSave_ = true;
    setState(std::move(next));
    timer_->start(autosaveMs, [this] { save(); });
}

void ScoreEditorController::undo()
{
    if (undoStack_.isEmpty())
        return;
    // Kept before `restore`, which replaces `current_`.
    redoStack_.append(current_);
    restore(undoStack_.takeLast());
}

void ScoreEditorController::redo()
{
    if (redoStack_.isEmpty())
        return;
    // No limit check is needed: redo steps come from the undo stack, and a new step clears them,
    // so both together stay within `undoLimit`.
    undoStack_.append(current_);
    restore(redoStack_.takeLast());
}

void ScoreEditorController::restore(const ScoreSnapshot& snapshot)
{
    // The tempo is set outside the history: going back through it keeps the tempo the user last chose.
    const int tempo = doc().tempo;
    // `current_` must still describe the document being left at this point; it is replaced only
    // afterwards.
    entry_->doc = snapshot.document(current_, doc());
    doc().tempo = tempo;
    // A snapshot reads back to the very texts it holds; only the tempo may differ.
    current_ = snapshot.withHeadOf(doc());
    // Without a last group the next edit always opens a new step, which also clears the redo
    // stack.
    lastGroup_.reset();
    ScoreEditorState next = state();
    next.cursor.reset();
    next.editing = false;
    next.pendingText.reset();
    next.selectionAnchor.reset();
    clampCursor(next);
    changed(next);
}

void ScoreEditorController::clampCursor(ScoreEditorState& next) const
{
    const SolfaDoc& document = doc();
    // Also when the cursor goes or there is none: a current system beyond the score would be played.
    next.currentSystem = std::clamp(next.currentSystem, 0, int(document.systems.size()) - 1);
    if (!next.cursor)
        return;
    const SolfaCursor& c = *next.cursor;
    // Checked from the outside in, because each index is used to reach the next level. A voice
    // without lyrics counts 0 verses, so a cursor on any verse of it does not fit; with 2 verses,
    // 0 and 1 do.
    const auto fits = [&] {
        if (c.system < 0 || c.system >= int(document.systems.size()))
            return false;
        const SolfaSystem& system = document.systems[std::size_t(c.system)];
        if (c.measure < 0 || c.measure >= int(system.measures.size()))
            return false;
        if (c.voice < 0 || c.voice >= system.voiceCount(document.voiceCount()))
            return false;
        if (c.beat < 0 || c.beat >= system.measures[std::size_t(c.measure)].beatCount(timeBeats()))
            return false;
        if (c.verse) {
            const auto lyrics = system.lyrics.find(c.voice);
            const int verses = lyrics == system.lyrics.end() ? 0 : int(lyrics->second.size());
            if (*c.verse < 0 || *c.verse >= verses)
                return false;
        }
        return true;
    };
    if (!fits()) {
        // A cell editor is never left open at no place.
        next.cursor.reset();
        next.editing = false;
        next.pendingText.reset();
        next.selectionAnchor.reset();
        return;
    }
    // An anchor beyond the score ends the selection but leaves the cursor, which has passed its
    // own check.
    if (next.selectionAnchor) {
        const SolfaCursor& a = *next.selectionAnchor;
        if (a.system >= int(document.systems.size())
            || a.measure >= int(document.systems[std::size_t(a.system)].measures.size()))
            next.selectionAnchor.reset();
    }
}

// ---- saving

void ScoreEditorController::save()
{
    timer_->stop();
    if (!state().dirty)
        return;
    // Cleared before the hand-over, because `failedIdsChanged` reads it and may be called during
    // it.
    changedSinceSave_ = false;
    if (saving_.saved)
        saving_.saved(entry_);
    // Copied after the hand-over, so that a failure recorded during it is not overwritten by an
    // older state.
    ScoreEditorState next = state();
    // After a failed write the change stays pending until the store reports one that succeeded.
    next.dirty = next.saveFailed.has_value();
    setState(std::move(next));
}

void ScoreEditorController::failedIdsChanged()
{
    if (!saving_.failedIds)
        return;
    // The signal concerns the failures of all scores; only this entry's id counts here.
    const bool failing = saving_.failedIds().contains(entry_->id);
    ScoreEditorState next = state();
    if (failing && !next.saveFailed) {
        const QString reason = saving_.failure ? saving_.failure(entry_->id) : QString();
        next.saveFailed = reason.isEmpty() ? saveFailedText : reason;
        next.dirty = true;
    } else if (!failing && next.saveFailed) {
        next.saveFailed.reset();
        // An edit made after the failed write was handed over is not covered by the store's
        // success. In that case the score stays dirty; otherwise it is clean again.
        next.dirty = changedSinceSave_;
    }
    setState(std::move(next));
}

void ScoreEditorController::dispose()
{
    if (disposed_)
        return;
    // Saved while the failure listener is still connected. A second call returns above, so
    // playback is disposed of once.
    save();
    disposed_ = true;
    timer_->stop();
    QObject::disconnect(failedIdsConnection_);
    playback_->stop();
    playback_->dispose();
}

// ---- views

double ScoreEditorController::typicalSystemNeed() const
{
    const ScoreEditorState& s = state();
    if (typicalNeed_ && typicalNeed_->first == s.revision)
        return typicalNeed_->second;
    // A sheet change starts the system counters over, so an old entry could match a new counter by
    // chance; all of them go. Within one sheet revision only the systems whose counter moved are
    // measured again.
    if (systemNeedsSheetRevision_ != s.sheetRevision) {
        systemNeeds_.clear();
        systemNeedsSheetRevision_ = s.sheetRevision;
    }
    const SolfaDoc& document = doc();
    std::vector<double> needs;
    needs.reserve(document.systems.size());
    for (int i = 0; i < int(document.systems.size()); ++i) {
        const int revision = s.systemRevision(i);
        auto found = systemNeeds_.find(i);
        if (found == systemNeeds_.end() || found->second.first != revision)
            found = systemNeeds_.insert_or_assign(i, std::pair(revision, solfaSystemNeed(document, i))).first;
        needs.push_back(found->second.second);
    }
    std::sort(needs.begin(), needs.end());
    // The median, or the upper of the two middle values: needs of 10, 40, 20 and 30 sort to 10,
    // 20, 30, 40, and index 2 gives 30. A score without systems gives 0.
    const double typical = needs.empty() ? 0.0 : needs[needs.size() / 2];
    typicalNeed_ = std::pair(s.revision, typical);
    return typical;
}

const QList<QStringList>& ScoreEditorController::measureLabels() const
{
    // Keyed by the sheet revision alone: a change that can alter a label must reach `changed`
    // without a system. The returned reference holds the new labels once they are rebuilt.
    if (!labels_ || labels_->first != state().sheetRevision)
        labels_ = std::pair(state().sheetRevision, doc().measureLabels());
    return labels_->second;
}

SolfaSystemView ScoreEditorController::systemView(int system) const
{
    const ScoreEditorState& s = state();
    SystemCells& cached = systemCells_[system];
    // Only rows and cells are cached; cursor, zoom and playback are read from the state at each
    // call. Cells are indexed by row, then measure, then beat. An index outside the score gives no
    // rows.
    if (cached.sheetRevision != s.sheetRevision || cached.systemRevision != s.systemRevision(system)) {
        cached = {s.sheetRevision, s.systemRevision(system), {}, {}};
        const SolfaDoc& document = doc();
        if (system >= 0 && system < int(document.systems.size())) {
            const SolfaSystem& sys = document.systems[std::size_t(system)];
            cached.rows = sys.rows(document.voiceCount());
            for (const SolfaRow& row : std::as_const(cached.rows)) {
                QList<QStringList> perMeasure;
                for (int m = 0; m < int(sys.measures.size()); ++m) {
                    if (!row.verse) {
                        perMeasure.append(sys.measures[std::size_t(m)].beats.value(row.voice));
                        continue;
                    }
                    // The lookup is not checked: it relies on `rows` giving a verse only where the
                    // lyrics hold one.
                    const auto lyrics = sys.lyrics.find(row.voice);
                    perMeasure.append(lyrics->second.at(*row.verse).value(m));
                }
                cached.cells.append(perMeasure);
            }
        }
    }
    SolfaSystemView view;
    view.sheetRevision = s.sheetRevision;
    view.systemRevision = s.systemRevision(system);
    // Only the cursor's own system receives it, so moving it within one system leaves the cursor
    // part of the other views unchanged.
    if (s.cursor && s.cursor->system == system) {
        view.cursor = s.cursor;
        view.editing = s.editing;
    }
    view.current = system == s.currentSystem;
    view.zoom = s.zoom;
    view.playingFrame = s.playingFrame;
    view.typicalNeed = typicalSystemNeed();
    if (s.playing && s.playing->sys == system)
        view.playing = s.playing;
    // A selection from system 1, measure 2 to system 3, measure 0 gives system 1 its measures from
    // 2 to the last, system 2 all of its measures, and system 3 measure 0 alone.
    if (const auto range = selection(); range && range->fromSystem <= system && system <= range->toSystem) {
        const int last = int(doc().systems[std::size_t(system)].measures.size()) - 1;
        view.selected = std::pair(range->fromSystem == system ? range->fromMeasure : 0,
                                  range->toSystem == system ? range->toMeasure : last);
    }
    view.rows = cached.rows;
    view.cells = cached.cells;
    return view;
}

void ScoreEditorController::setZoom(double zoom)
{
    // View settings do not go through `changed`: they add no undo step and start no autosave. A
    // zoom of 3 becomes 2.5.
    update([&](ScoreEditorState& next) { next.zoom = std::clamp(zoom, 0.5, 2.5); });
}

void ScoreEditorController::chooseSystem(int system)
{
    const int last = int(doc().systems.size()) - 1;
    // The inner maximum keeps the bounds in order for a score without systems, where `last` is -1.
    update([&](ScoreEditorState& next) { next.currentSystem = std::clamp(system, 0, std::max(0, last)); });
}

void ScoreEditorController::setViewMode(ScoreViewMode mode)
{
    update([&](ScoreEditorState& next) { next.viewMode = mode; });
}

void ScoreEditorController::setPlayingFrame(bool framed)
{
    update([&](ScoreEditorState& next) { next.playingFrame = framed; });
}

// ---- playback

void ScoreEditorController::playbackChanged()
{
    ScoreEditorState next = state();
    const std::optional<SolfaBeat> beat = playback_->beat();
    // `SolfaPlace` takes the beat first, then the measure, then the system.
    if (playback_->playing() && beat)
        next.playing = SolfaPlace{beat->beat, beat->meas, beat->sys};
    else
        next.playing.reset();
    setState(std::move(next));
}

void ScoreEditorController::startPlay(SolfaPlayOptions options)
{
    const ScoreEditorState& s = state();
    // Detached: the call returns without waiting for the playback to end.
    runDetached(ignoringFailure(playback_->play(doc(), s.metronome, s.mutedVoices, s.timbre, options)));
}

void ScoreEditorController::play()
{
    startPlay({std::nullopt, state().scope, state().currentSystem});
}

void ScoreEditorController::playSystem(int system)
{
    // Stored as given, unlike in `chooseSystem`, so the caller must pass an existing system. The
    // scope chosen in the state is passed over but kept.
    update([&](ScoreEditorState& next) { next.currentSystem = system; });
    startPlay({std::nullopt, SolfaPlayScope::system, system});
}

void ScoreEditorController::playFrom(const SolfaCursor& cursor)
{
    update([&](ScoreEditorState& next) { next.currentSystem = cursor.system; });
    // Plays with the scope `all`, whatever scope the state holds.
    startPlay({SolfaPlace{cursor.beat, cursor.measure, cursor.system}, SolfaPlayScope::all, cursor.system});
}

void ScoreEditorController::togglePlay()
{
    const ScoreEditorState& s = state();
    if (playback_->playing() && !playback_->paused()) {
        // The cursor is recorded before pausing, since `pause` may lead to `playbackChanged`,
        // which copies the state.
        ScoreEditorState next = s;
        next.pausedCursor = s.cursor;
        setState(std::move(next));
        playback_->pause();
        return;
    }
    // Paused with the cursor unmoved, playback resumes; with the cursor moved from measure 3 to
    // measure 5, it starts again from 5. Without a cursor it resumes, or plays in the chosen scope
    // when nothing is paused.
    if (const std::optional<SolfaCursor> cursor = s.cursor) {
        if (!playback_->paused() || s.pausedCursor != cursor) {
            playFrom(*cursor);
            return;
        }
    }
    if (playback_->paused())
        playback_->resume();
    else
        play();
}

void ScoreEditorController::stop()
{
    playback_->stop();
}

void ScoreEditorController::playDo()
{
    // The key is transposed first, so the tone is the do that the score sounds with, not the
    // written one.
    const int midi = keyBaseMidi(transposedKey(doc().key, doc().transpose));
    try {
        playback_->tone({midi}, state().timbre, 1.2);
    } catch (...) {
        // A tone that cannot be made is not worth a message.
    }
}

void ScoreEditorController::setScope(SolfaPlayScope scope)
{
    // No replay here: the new scope is used from the next start, including one that `replay` makes
    // for another setting.
    update([&](ScoreEditorState& next) { next.scope = scope; });
}

void ScoreEditorController::setTimbre(SolfaTimbre timbre)
{
    // The state is set first, because `replay` reads the new timbre from it.
    update([&](ScoreEditorState& next) { next.timbre = timbre; });
    replay();
}

void ScoreEditorController::setMetronome(bool on)
{
    update([&](ScoreEditorState& next) { next.metronome = on; });
    replay();
}

void ScoreEditorController::toggleMute(int voice)
{
    ScoreEditorState next = state();
    // `remove` tells whether the voice was muted, so a voice that was not there is the one to add.
    if (!next.mutedVoices.remove(voice))
        next.mutedVoices.insert(voice);
    setState(std::move(next));
    replay();
}

void ScoreEditorController::replay()
{
    if (!playback_->playing() || playback_->paused())
        return;
    // The beat is read before the restart so that the new playback takes up at the same place;
    // without a beat, no starting place is given.
    std::optional<SolfaPlace> at;
    if (const std::optional<SolfaBeat> beat = playback_->beat())
        at = SolfaPlace{beat->beat, beat->meas, beat->sys};
    startPlay({at, state().scope, state().currentSystem});
}

} // namespace sorel
