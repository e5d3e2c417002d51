// The editing state of one open score as the editor's views read it: the cursor, the cell editor, the range
// selection, the view and playback options, the revisions that decide what is redrawn, and the save outcome; and
// the per-system view a sheet compares to decide whether a system is rebuilt.
#pragma once

#include "core/controllers/scores/score_preferences.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_synth.h"
#include "core/services/solfa/solfa_player.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace sorel {

// One note cell (no verse) or lyric syllable (a verse of that voice) of the score.
struct SolfaCursor {
    int system = 0;
    int measure = 0;
    int voice = 0;
    int beat = 0;
    std::optional<int> verse;

    SolfaCursor copyWith(int otherVoice, std::optional<int> otherVerse) const
    {
        return {system, measure, otherVoice, beat, otherVerse};
    }
    bool operator==(const SolfaCursor&) const = default;
};
size_t qHash(const SolfaCursor& cursor, size_t seed = 0);

// Whole measures from one place to another, both included, in score order.
struct SolfaMeasureRange {
    int fromSystem = 0;
    int fromMeasure = 0;
    int toSystem = 0;
    int toMeasure = 0;

    bool contains(int system, int measure) const
    {
        return std::pair(system, measure) >= std::pair(fromSystem, fromMeasure)
            && std::pair(system, measure) <= std::pair(toSystem, toMeasure);
    }
    bool operator==(const SolfaMeasureRange&) const = default;
};

struct ScoreEditorState {
    std::optional<SolfaCursor> cursor;
    // The cell editor is open at the cursor.
    bool editing = false;
    // What the user typed to open the cell editor; the editor takes it once.
    std::optional<QString> pendingText;
    // Where a range selection started; the range runs to the cursor.
    std::optional<SolfaCursor> selectionAnchor;
    ScoreViewMode viewMode = ScoreViewMode::vertical;
    bool playingFrame = true;
    int currentSystem = 0;
    double zoom = 1.0;
    bool canUndo = false;
    bool canRedo = false;
    // Changes not yet handed to the score list, or handed but not written.
    bool dirty = false;
    // Set while the score's last write failed, to the store's reason: what the user typed is only in memory.
    std::optional<QString> saveFailed;
    QSet<int> mutedVoices;
    bool metronome = false;
    SolfaPlayScope scope = SolfaPlayScope::all;
    SolfaTimbre timbre = SolfaTimbre::orgue;
    bool hearWhileEditing = true;
    int revision = 0;
    int sheetRevision = 0;
    // Systems changed alone by text entry; an absent system counts as 0.
    std::map<int, int> systemRevisions;
    bool hasClipboard = false;
    std::optional<SolfaCursor> pausedCursor;
    // The beat being heard; none when nothing plays.
    std::optional<SolfaPlace> playing;

    int systemRevision(int system) const
    {
        const auto found = systemRevisions.find(system);
        return found == systemRevisions.end() ? 0 : found->second;
    }
    bool operator==(const ScoreEditorState&) const = default;
};

// What decides whether a sheet rebuilds one system, with the texts it shows.
struct SolfaSystemView {
    int sheetRevision = 0;
    int systemRevision = 0;
    // The cursor when it is in this system.
    std::optional<SolfaCursor> cursor;
    bool editing = false;
    bool current = false;
    double zoom = 1.0;
    bool playingFrame = true;
    double typicalNeed = 0;
    // The beat heard when it is in this system.
    std::optional<SolfaPlace> playing;
    // The measures of this system inside the range selection, first and last.
    std::optional<std::pair<int, int>> selected;
    // The display rows, and per row, measure and beat the cell or syllable; they follow from the revisions.
    QList<SolfaRow> rows;
    QList<QList<QStringList>> cells;

    bool operator==(const SolfaSystemView& other) const
    {
        return sheetRevision == other.sheetRevision && systemRevision == other.systemRevision
            && cursor == other.cursor && editing == other.editing && current == other.current && zoom == other.zoom
            && playingFrame == other.playingFrame && typicalNeed == other.typicalNeed && playing == other.playing
            && selected == other.selected;
    }
};

} // namespace sorel
