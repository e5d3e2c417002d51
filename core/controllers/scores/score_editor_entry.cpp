// The cursor, the range selection, the cell editor, text entry, the sounding of beats and the measure clipboard.
#include "core/controllers/scores/score_editor_controller.h"

#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_timeline.h"

#include <algorithm>

namespace sorel {
namespace {

// Looks the voice up with `find`, so a voice without lyrics counts as zero verses and no empty
// entry is added to the map.
int versesOf(const SolfaSystem& system, int voice)
{
    const auto lyrics = system.lyrics.find(voice);
    return lyrics == system.lyrics.end() ? 0 : int(lyrics->second.size());
}

// "system/measure/voice/verse/beat": successive writes to one cell merge into one undo step.
QString cellGroup(const SolfaCursor& c)
{
    // The note row writes "null" where a verse writes its index, so the note cell 0/2/1/null/3 and
    // the first verse's cell 0/2/1/0/3 never merge into one undo step.
    return QStringLiteral("%1/%2/%3/%4/%5")
        .arg(c.system)
        .arg(c.measure)
        .arg(c.voice)
        .arg(c.verse ? QString::number(*c.verse) : QStringLiteral("null"))
        .arg(c.beat);
}

} // namespace

// Ends any range selection, then takes one of two paths: a new cursor also closes the undo group
// and may sound the beat, while the same cursor changes only the edit mode, so typing in that cell
// can go on merging.
void ScoreEditorController::select(std::optional<SolfaCursor> cursor, std::optional<bool> editMode)
{
    const ScoreEditorState& s = state();
    const bool editing = !cursor ? false : cursor->verse ? true : editMode.value_or(s.editing);
    ScoreEditorState next = s;
    next.selectionAnchor.reset();
    if (cursor != s.cursor) {
        // A change of voice or verse alone is not a move of the beat: `hearBeat` passes no voice,
        // so it would sound the same chord again on each step down the rows.
        const bool beatMoved = cursor
            && (!s.cursor || cursor->system != s.cursor->system || cursor->measure != s.cursor->measure
                || cursor->beat != s.cursor->beat);
        next.cursor = cursor;
        next.editing = editing;
        if (!cursor)
            next.pendingText.reset();
        // Without this, leaving a cell and coming back within 2 s would let the next keystroke
        // merge into the step made before the move.
        lastGroup_.reset();
        if (cursor)
            next.currentSystem = cursor->system;
        setState(std::move(next));
        if (beatMoved && !cursor->verse)
            hearBeat(*cursor);
        return;
    }
    next.editing = editing;
    setState(std::move(next));
}

// The anchor is read first because `select` clears it, and is put back afterwards. With neither
// anchor nor cursor, the range starts and ends at `cursor`.
void ScoreEditorController::selectTo(const SolfaCursor& cursor)
{
    const std::optional<SolfaCursor> anchor = state().selectionAnchor ? state().selectionAnchor : state().cursor;
    select(cursor, false);
    update([&](ScoreEditorState& next) { next.selectionAnchor = anchor.value_or(cursor); });
}

std::optional<SolfaMeasureRange> ScoreEditorController::selection() const
{
    const ScoreEditorState& s = state();
    if (!s.selectionAnchor || !s.cursor)
        return std::nullopt;
    // Pairs compare the system first, then the measure, so a range dragged backwards is turned
    // round: anchor 2/0 with cursor 1/3 gives 1/3 to 2/0.
    auto from = std::pair(s.selectionAnchor->system, s.selectionAnchor->measure);
    auto to = std::pair(s.cursor->system, s.cursor->measure);
    if (to < from)
        std::swap(from, to);
    return SolfaMeasureRange{from.first, from.second, to.first, to.second};
}

void ScoreEditorController::startEditing(std::optional<QString> text)
{
    if (!state().cursor)
        return;
    ScoreEditorState next = state();
    // Assigned even when no text is given, so that a letter left from an earlier opening is not
    // handed to this one.
    next.pendingText = std::move(text);
    next.editing = true;
    setState(std::move(next));
}

std::optional<QString> ScoreEditorController::takePendingText()
{
    ScoreEditorState next = state();
    // Reading and emptying are one step: a second call gives none until `startEditing` sets a text
    // again.
    std::optional<QString> text = std::exchange(next.pendingText, std::nullopt);
    setState(std::move(next));
    return text;
}

void ScoreEditorController::stopEditing()
{
    if (!state().editing)
        return;
    update([&](ScoreEditorState& next) { next.editing = false; });
}

// Carries the step over measures and systems using each measure's own length. From beat 3 of a
// 4-beat measure, one step makes 4, which becomes beat 0 of the next measure; from beat 0, one
// step back makes -1, which becomes beat 3 of a 4-beat measure before it.
void ScoreEditorController::moveBeat(int n)
{
    if (!state().cursor)
        return;
    const SolfaDoc& document = doc();
    const SolfaCursor c = *state().cursor;
    const int beats = timeBeats();
    int s = c.system;
    int m = c.measure;
    int t = c.beat + n;
    const auto measureAt = [&](int si, int mi) -> const SolfaMeasure& {
        return document.systems[std::size_t(si)].measures[std::size_t(mi)];
    };
    int count = measureAt(s, m).beatCount(beats);
    while (t >= count) {
        if (m + 1 < int(document.systems[std::size_t(s)].measures.size())) {
            ++m;
        } else if (s + 1 < int(document.systems.size())) {
            ++s;
            m = 0;
        } else {
            // A step past the last beat is dropped whole: the cursor keeps its place instead of
            // stopping at the end.
            return;
        }
        // `t` loses the length of the measure just left, so this must come before `count` is read
        // for the one entered.
        t -= count;
        count = measureAt(s, m).beatCount(beats);
    }
    while (t < 0) {
        if (m > 0) {
            --m;
        } else if (s > 0) {
            --s;
            m = int(document.systems[std::size_t(s)].measures.size()) - 1;
        } else {
            return;
        }
        // Going back it is the length of the measure entered that is added, hence after `m` and
        // `s` have moved.
        t += measureAt(s, m).beatCount(beats);
    }
    const SolfaSystem& target = document.systems[std::size_t(s)];
    // The target system may have fewer voices or verses. The voice falls back to the last one
    // there, and verse index 1 is kept only if that voice has at least two verses; otherwise the
    // cursor lands on the note row.
    const int voice = std::min(c.voice, target.voiceCount(document.voiceCount()) - 1);
    std::optional<int> verse;
    if (c.verse && versesOf(target, voice) > *c.verse)
        verse = c.verse;
    select(SolfaCursor{s, m, voice, t, verse});
}

QList<SolfaRow> ScoreEditorController::rowsOf(const SolfaDoc& document, int system) const
{
    return document.systems[std::size_t(system)].rows(document.voiceCount());
}

QList<SolfaRow> ScoreEditorController::rowsOf(int system) const
{
    return rowsOf(doc(), system);
}

void ScoreEditorController::moveRow(int n)
{
    if (!state().cursor)
        return;
    const SolfaDoc& document = doc();
    const SolfaCursor c = *state().cursor;
    const QList<SolfaRow> rows = rowsOf(document, c.system);
    const qsizetype at = rows.indexOf(SolfaRow{c.verse, c.voice});
    const qsizetype target = at + n;
    if (target >= 0 && target < rows.size()) {
        select(c.copyWith(rows.at(target).voice, rows.at(target).verse));
        return;
    }
    // Past the edge of the rows the move goes to the neighbouring system only, whatever the size
    // of `n`: downwards to its first row, upwards to its last.
    const int s = n > 0 ? c.system + 1 : c.system - 1;
    if (s < 0 || s >= int(document.systems.size()))
        return;
    const SolfaSystem& system = document.systems[std::size_t(s)];
    const QList<SolfaRow> targetRows = rowsOf(document, s);
    const SolfaRow row = n > 0 ? targetRows.first() : targetRows.last();
    // Measure and beat are cut to what the new system has: from measure 5, beat 3 into a system of
    // four measures whose last has three beats, the cursor lands on measure 3, beat 2.
    const int m = std::min(c.measure, int(system.measures.size()) - 1);
    const int b = std::min(c.beat, system.measures[std::size_t(m)].beatCount(timeBeats()) - 1);
    select(SolfaCursor{s, m, row.voice, b, row.verse});
}

// The cursor must name an existing cell; a verse cell is reached by voice, verse, measure and
// beat, in that order.
QString ScoreEditorController::textAt(const SolfaCursor& c) const
{
    const SolfaSystem& system = doc().systems[std::size_t(c.system)];
    if (!c.verse)
        return system.measures[std::size_t(c.measure)].cell(c.voice, c.beat);
    return system.lyrics.at(c.voice).at(*c.verse).at(c.measure).at(c.beat);
}

void ScoreEditorController::setText(const SolfaCursor& c, const QString& text)
{
    // Writing the same text again must not leave an undo step that changes nothing, nor arm the
    // autosave.
    if (textAt(c) == text)
        return;
    edit(
        [&](SolfaDoc& document) {
            SolfaSystem& system = document.systems[std::size_t(c.system)];
            if (c.verse)
                system.lyrics[c.voice][*c.verse][c.measure][c.beat] = text;
            else
                system.measures[std::size_t(c.measure)].beats[c.voice][c.beat] = text;
        },
        cellGroup(c), c.system);
    if (c.verse || text.isEmpty())
        return;
    // Sounds the beat once the text holds at least one note, in whichever part of the cell it
    // stands; a text without any stays silent.
    const QList<SolfaCellPart> parts = splitSolfaCell(text);
    if (std::any_of(parts.begin(), parts.end(),
                    [](const SolfaCellPart& part) { return part.token.kind == SolfaTokenKind::note; }))
        hearBeat(c);
}

void ScoreEditorController::clearCell()
{
    // Works on a copy of the cursor, since `setText` takes a reference and still uses it after the
    // edit has published a new state.
    if (const std::optional<SolfaCursor> cursor = state().cursor)
        setText(*cursor, QString());
}

void ScoreEditorController::hearBeat(const SolfaCursor& c)
{
    if (!state().hearWhileEditing)
        return;
    // A running playback is not disturbed by the sound of a beat; a paused one does not prevent
    // it.
    if (playback_->playing() && !playback_->paused())
        return;
    const QList<int> notes = SolfaTimeline::chordAt(doc(), c.system, c.measure, c.beat);
    if (notes.isEmpty())
        return;
    try {
        playback_->tone(notes, state().timbre, 0.7);
    } catch (...) {
        // Sounding a beat is a help, never an error.
    }
}

void ScoreEditorController::setHearWhileEditing(bool on)
{
    update([&](ScoreEditorState& next) { next.hearWhileEditing = on; });
}

void ScoreEditorController::copyMeasure(int system, int measure)
{
    // A copy, so that later edits of the measure do not reach the clipboard.
    clipboard_ = {doc().systems[std::size_t(system)].measures[std::size_t(measure)].copy()};
    update([&](ScoreEditorState& next) { next.hasClipboard = true; });
}

std::optional<SolfaMeasureRange> ScoreEditorController::measuresToCopy() const
{
    const std::optional<SolfaCursor> cursor = state().cursor;
    if (!cursor)
        return std::nullopt;
    // Without a range, the cursor's measure becomes a range of one, which lets copy and cut share
    // the same loop test.
    return selection().value_or(SolfaMeasureRange{cursor->system, cursor->measure, cursor->system, cursor->measure});
}

void ScoreEditorController::copySelection()
{
    const std::optional<SolfaMeasureRange> range = measuresToCopy();
    if (!range)
        return;
    QList<SolfaMeasure> copied;
    for (const SolfaMeasureAt& at : doc().allMeasures())
        if (range->contains(at.system, at.measure))
            copied.append(at.value->copy());
    clipboard_ = std::move(copied);
    update([&](ScoreEditorState& next) { next.hasClipboard = true; });
}

// The copy must come before the edit, which empties the same measures. No system is named because
// the range may span several, and no group, so the cut is a step of its own. Barlines and lyrics
// stay.
void ScoreEditorController::cutSelection()
{
    const std::optional<SolfaMeasureRange> range = measuresToCopy();
    if (!range)
        return;
    copySelection();
    edit([&](SolfaDoc& document) {
        for (std::size_t s = 0; s < document.systems.size(); ++s) {
            for (std::size_t m = 0; m < document.systems[s].measures.size(); ++m) {
                if (!range->contains(int(s), int(m)))
                    continue;
                SolfaMeasure& measure = document.systems[s].measures[m];
                // `fill` without a size keeps the row's length, so the measure keeps its number of
                // beats.
                for (QStringList& row : measure.beats)
                    row.fill(QString());
                measure.fermatas.clear();
                measure.marks.clear();
                measure.chords.clear();
                measure.slurs.clear();
                measure.half.reset();
            }
        }
    });
}

void ScoreEditorController::pasteMeasure(int system, int measure)
{
    if (clipboard_.isEmpty())
        return;
    const QList<SolfaMeasure> pasted = clipboard_;
    edit([&](SolfaDoc& document) {
        const int beats = beatsOfTime(document.time);
        int s = system;
        int m = measure;
        for (const SolfaMeasure& source : pasted) {
            // Measures that no longer fit are dropped: three copied measures pasted on the last
            // but one of the score write two.
            if (s >= int(document.systems.size()))
                break;
            SolfaSystem& sys = document.systems[std::size_t(s)];
            SolfaMeasure& target = sys.measures[std::size_t(m)];
            // A fresh copy each time, so that one copied measure pasted many times shares nothing.
            SolfaMeasure copy = source.copy();
            // The place keeps its identity, barline and number; the musical content comes from the
            // copy.
            SolfaMeasure replaced;
            replaced.id = target.id;
            replaced.barline = target.barline;
            replaced.number = target.number;
            replaced.beats = copy.beats;
            replaced.bc = copy.bc;
            replaced.fermatas = copy.fermatas;
            replaced.marks = copy.marks;
            replaced.chords = copy.chords;
            replaced.slurs = copy.slurs;
            replaced.half = copy.half;
            target = std::move(replaced);
            // Counted after the replacement, since the pasted measure may be longer or shorter.
            // The lyrics under it are fitted to it: three syllables under a pasted 4-beat measure
            // gain an empty one, and five lose the last.
            const int count = target.beatCount(beats);
            for (auto& [voice, verses] : sys.lyrics) {
                for (QList<QStringList>& verse : verses) {
                    if (m >= verse.size())
                        continue;
                    QStringList& syllables = verse[m];
                    while (syllables.size() < count)
                        syllables.append(QString());
                    syllables.resize(count);
                }
            }
            // After the system's last measure, the paste goes on at the first measure of the next
            // system.
            if (++m >= int(sys.measures.size())) {
                ++s;
                m = 0;
            }
        }
    });
}

} // namespace sorel
