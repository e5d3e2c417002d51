// The editing state of one stored score while the editor has it open, and the only way the editor changes it.
//
// Every change of the document goes through `edit` (the tempo alone through `setTempo`): it records an undo step
// unless it merges into the previous one (same group, at most 2 s after it), normalises the document, checks the
// cursor again, moves the revisions that decide what is redrawn and arms the autosave 700 ms later. A change that
// names its system moves only that system's revision and writes only that system into the undo snapshot, so a
// keystroke costs one system. The controller owns the score's player; the score list's `saved` stores the entry,
// and when the store reports the write as failed the state says so and keeps the change pending until a later
// write succeeds.
//
// No view keeps the document across a change: undo and redo replace it. Everything runs on the UI thread; the
// clock (microseconds) and the autosave delay are injected.
#pragma once

#include "core/app/delay_timer.h"
#include "core/app/state_notifier.h"
#include "core/controllers/scores/score_editor_state.h"
#include "core/controllers/scores/score_playback.h"
#include "core/controllers/scores/score_snapshot.h"
#include "core/models/solfa/solfa_playing_cursor.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace sorel {

class ScoresController;
struct ScoreEntry;

// The texts `setMeta` may replace; the absent ones are left alone.
struct SolfaMetaChange {
    std::optional<QString> title;
    std::optional<QString> author;
    std::optional<QString> choir;
    std::optional<QString> info;
    std::optional<QString> footer;
};

class ScoreEditorController : public StateNotifier<ScoreEditorState> {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;
    using Change = std::function<void(SolfaDoc&)>;

    // Where the entry goes when saved, and how the controller learns that its write failed.
    struct Saving {
        std::function<void(const std::shared_ptr<ScoreEntry>&)> saved;
        // The ids whose last write failed; none when writes are not checked.
        std::function<QSet<QString>()> failedIds;
        // Calls the listener on `context` whenever `failedIds` changes.
        std::function<QMetaObject::Connection(QObject* context, std::function<void()>)> onFailedIdsChanged;
        // Why the last write of an id failed; none when not known.
        std::function<QString(const QString& id)> failure;

        static Saving to(ScoresController& scores);
    };

    static constexpr int undoLimit = 200;
    static constexpr std::int64_t mergeMicroseconds = 2'000'000;
    static constexpr int autosaveMs = 700;
    // What the interface shows while a write failed; `saveFailed` carries the store's reason when it has one.
    static inline const QString saveFailedText = QStringLiteral("Échec de l'enregistrement");

    // Without timer, the event loop's; without clock, the system clock.
    ScoreEditorController(std::shared_ptr<ScoreEntry> entry, Saving saving, std::unique_ptr<ScorePlayback> playback,
                          std::unique_ptr<DelayTimer> timer = {}, Clock clock = {}, QObject* parent = nullptr);
    ~ScoreEditorController() override;

    const std::shared_ptr<ScoreEntry>& entry() const { return entry_; }
    // The document now; replaced by undo and redo.
    SolfaDoc& doc() const;
    ScorePlayback& playback() { return *playback_; }
    // The clock every playing cursor of this score reads, in each window that shows it (one UI thread).
    SolfaBeatClock& beatClock() { return beatClock_; }
    int undoDepth() const { return int(undoStack_.size()); }
    int redoDepth() const { return int(redoStack_.size()); }

    // ---- changes, undo, save

    // Runs `change` on the document as one undo step, or inside the previous one when `group` is the previous
    // group and at most 2 s passed; `system` names the only system the change touches.
    void edit(const Change& change, std::optional<QString> group = {}, std::optional<int> system = {});
    void undo();
    void redo();
    // Hands a pending change to the score list; without one, only the autosave is cancelled.
    void save();
    // Saves what is pending, stops the timer and disposes the player; the controller is not used again.
    void dispose();

    // ---- what the views read

    SolfaSystemView systemView(int system) const;
    double typicalSystemNeed() const;
    const QList<QStringList>& measureLabels() const;
    void setZoom(double zoom);
    void setViewMode(ScoreViewMode mode);
    void setPlayingFrame(bool framed);
    // The system the header's chip was pressed on; a sheet redraws only the systems whose highlight moved.
    void chooseSystem(int system);

    // ---- cursor, selection, note entry

    // The edit mode: always on a verse row, off without a cursor, else `editMode` or the current one.
    void select(std::optional<SolfaCursor> cursor, std::optional<bool> editMode = {});
    // Extends a range of whole measures from the cursor (or the range's start) to `cursor`.
    void selectTo(const SolfaCursor& cursor);
    std::optional<SolfaMeasureRange> selection() const;
    void startEditing(std::optional<QString> text = {});
    // The text that opened the cell editor, once.
    std::optional<QString> takePendingText();
    void stopEditing();
    void moveBeat(int n);
    void moveRow(int n);
    QList<SolfaRow> rowsOf(int system) const;
    QString textAt(const SolfaCursor& cursor) const;
    void setText(const SolfaCursor& cursor, const QString& text);
    void clearCell();
    void hearBeat(const SolfaCursor& cursor);
    void setHearWhileEditing(bool on);
    void copyMeasure(int system, int measure);
    // The selected measures, else the cursor's.
    void copySelection();
    // Copies the selection, then empties its cells in one step.
    void cutSelection();
    // The copied measures over this one and the following ones, as many as were copied and exist.
    void pasteMeasure(int system, int measure);

    // ---- structure

    void addSystem(std::optional<int> after = {});
    void deleteSystem(int system);
    void moveSystem(int system, int delta);
    void duplicateSystem(int system);
    void setSystemVoices(int system, std::optional<int> voices);
    void addVerse(int system, int voice);
    void removeVerse(int system, int voice, int verse);
    void addMeasure(int system, std::optional<int> after = {});
    void duplicateMeasure(int system, int measure);
    void deleteMeasure(int system, int measure);
    static void deleteSystemInPlace(SolfaDoc& doc, int system);
    void setMeasureBeats(int system, int measure, int beats);
    void setBarline(int system, int measure, std::optional<QString> barline);
    void updateMeasure(int system, int measure, const std::function<void(SolfaMeasure&)>& change);
    void toggleMark(const SolfaCursor& cursor, const QString& code, bool allVoices = false,
                    std::optional<QString> text = {});
    void removeMark(int system, int measure, const SolfaMark& mark);
    QList<SolfaMark> marksAt(const SolfaCursor& cursor) const;
    void toggleFermata(const SolfaCursor& cursor);
    void setChord(const SolfaCursor& cursor, const QString& text);
    void toggleSlur(const SolfaCursor& cursor);
    void setMeta(const SolfaMetaChange& change);
    void setTypography(const SolfaTypography& typography);
    void setVoices(int voices);
    void renameVoice(int voice, const QString& name);
    void setVoiceOctave(int voice, int octave);
    void setSharpSuffix(const QString& suffix);
    void setMesPerSys(int measures, bool reflow = true);
    void setKey(const QString& key);
    void setTime(const QString& time);
    void setTranspose(int semitones);
    // No undo step: only the revision moves, and the change is saved.
    void setTempo(int bpm);

    // ---- playback

    void play();
    void playSystem(int system);
    void playFrom(const SolfaCursor& cursor);
    void togglePlay();
    void stop();
    void playDo();
    void setScope(SolfaPlayScope scope);
    void setTimbre(SolfaTimbre timbre);
    void setMetronome(bool on);
    void toggleMute(int voice);
    // Restarts a running, not paused, playback with the current options and document at the beat being heard.
    void replay();

private:
    struct SystemCells {
        int sheetRevision = -1;
        int systemRevision = -1;
        QList<SolfaRow> rows;
        QList<QList<QStringList>> cells;
    };

    // `edit`, where the change keeps to system `within` when given (the others are neither normalised nor
    // written again); `system` is what is redrawn.
    void apply(const Change& change, std::optional<QString> group, std::optional<int> system,
               std::optional<int> within);
    void changed(ScoreEditorState& next, bool sheet = true, std::optional<int> system = {});
    // Publishes the state as `change` leaves a copy of it.
    template <typename F>
    void update(F&& change)
    {
        ScoreEditorState next = state();
        change(next);
        setState(std::move(next));
    }
    // The selected measures, else the cursor's; none without a cursor.
    std::optional<SolfaMeasureRange> measuresToCopy() const;
    void restore(const ScoreSnapshot& snapshot);
    void clampCursor(ScoreEditorState& next) const;
    void failedIdsChanged();
    void playbackChanged();
    void startPlay(SolfaPlayOptions options);
    // One step that redraws the whole sheet; `within`: the only system it changes.
    void structure(const Change& change, std::optional<int> within = {});
    QList<SolfaRow> rowsOf(const SolfaDoc& doc, int system) const;
    int timeBeats() const;

    std::shared_ptr<ScoreEntry> entry_;
    Saving saving_;
    std::unique_ptr<ScorePlayback> playback_;
    std::unique_ptr<DelayTimer> timer_;
    Clock clock_;
    ScoreSnapshot current_;
    QList<ScoreSnapshot> undoStack_;
    QList<ScoreSnapshot> redoStack_;
    std::optional<QString> lastGroup_;
    std::int64_t lastEditTime_ = 0;
    // A change came after the last hand-over to the score list.
    bool changedSinceSave_ = false;
    QList<SolfaMeasure> clipboard_;
    QMetaObject::Connection failedIdsConnection_;
    bool disposed_ = false;
    SolfaBeatClock beatClock_;

    mutable std::optional<std::pair<int, QList<QStringList>>> labels_;
    mutable std::optional<std::pair<int, double>> typicalNeed_;
    mutable std::map<int, std::pair<int, double>> systemNeeds_;
    mutable int systemNeedsSheetRevision_ = -1;
    mutable std::map<int, SystemCells> systemCells_;
};

} // namespace sorel
