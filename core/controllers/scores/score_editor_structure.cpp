// The operations that change the shape and the settings of the score: systems, measures, verses, voices, marks,
// fermatas, chords, slurs, barlines, beat counts, metadata, fonts, key, time, transposition and tempo.
#include "core/controllers/scores/score_editor_controller.h"

#include "core/json/json.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_marks.h"

#include <algorithm>

namespace sorel {
namespace {

// The index must name an existing system: operator[] does not check it, and a negative one would
// turn into a huge size_t.
SolfaSystem& systemOf(SolfaDoc& doc, int system)
{
    return doc.systems[std::size_t(system)];
}

// Inserts one list of syllables at `measure` in every verse of every voice of the system.
void insertSyllables(SolfaSystem& system, int measure, const std::function<QStringList(const QList<QStringList>&)>& of)
{
    // Verses are indexed by measure just as system.measures is, so a measure inserted without its
    // list would slide the later syllables under the wrong measures. A verse may hold fewer lists
    // than there are measures: for measure 6, a verse of 3 lists gets the new one at 3, since
    // inserting past the end is not allowed. The list is made before the insertion, so the
    // callback sees the verse as it was.
    for (auto& [voice, verses] : system.lyrics)
        for (QList<QStringList>& verse : verses)
            verse.insert(std::min<qsizetype>(measure, verse.size()), of(verse));
}

} // namespace

// Hands the change to apply() with the two middle arguments left empty. Operations that work
// inside one system, such as adding a verse, name it in within; those that add or reorder systems,
// or change a document-wide setting, leave it out.
void ScoreEditorController::structure(const Change& change, std::optional<int> within)
{
    apply(change, std::nullopt, std::nullopt, within);
}

void ScoreEditorController::addSystem(std::optional<int> after)
{
    structure([after](SolfaDoc& doc) {
        const int count = int(doc.systems.size());
        // No position means after the last system. With 3 systems, none gives 2 + 1 = 3 (the end),
        // -1 gives 0 (the front), and 9 is held at 3, the last valid insertion point.
        const int at = std::clamp(after.value_or(count - 1) + 1, 0, count);
        SolfaSystem system;
        // The same bounds as in setMeasureBeats, so a new measure has at least one beat whatever
        // doc.time reads as.
        const int beats = std::clamp(beatsOfTime(doc.time), 1, 12);
        for (int m = 0; m < doc.mesPerSys; ++m)
            system.measures.push_back(SolfaMeasure::empty(doc.voiceCount(), beats));
        doc.systems.insert(doc.systems.begin() + at, std::move(system));
    });
}

void ScoreEditorController::deleteSystem(int system)
{
    structure([system](SolfaDoc& doc) {
        if (doc.systems.size() > 1) {
            doc.systems.erase(doc.systems.begin() + system);
            return;
        }
        // The last remaining system is replaced instead of removed, so the document keeps at least
        // one system with one measure in it.
        SolfaSystem fresh;
        fresh.measures.push_back(SolfaMeasure::empty(doc.voiceCount(), std::clamp(beatsOfTime(doc.time), 1, 12)));
        doc.systems = {};
        doc.systems.push_back(std::move(fresh));
    });
}

void ScoreEditorController::moveSystem(int system, int delta)
{
    const int target = system + delta;
    const bool valid = system >= 0 && system < int(doc().systems.size()) && target >= 0
        && target < int(doc().systems.size());
    structure([&](SolfaDoc& doc) {
        if (!valid)
            return;
        // The target is the index the system has after the move, so it needs no adjustment once
        // the system is taken out: in A, B, C, moving 0 by +2 leaves B, C, and inserting at 2
        // gives B, C, A.
        SolfaSystem moved = std::move(doc.systems[std::size_t(system)]);
        doc.systems.erase(doc.systems.begin() + system);
        doc.systems.insert(doc.systems.begin() + target, std::move(moved));
    });
    // The view's current system follows the moved one; without this it would point at whichever
    // system took the old place.
    if (valid) {
        update([&](ScoreEditorState& next) { next.currentSystem = target; });
    }
}

void ScoreEditorController::duplicateSystem(int system)
{
    structure([system](SolfaDoc& doc) {
        // Going through JSON builds a second system from the first one's data, which can then be
        // changed without touching the original.
        SolfaSystem copy = SolfaSystem::fromJson(systemOf(doc, system).toJson());
        // The copy and its measures need ids of their own, or two places in the score would answer
        // to the same id.
        copy.id = newSolfaId();
        for (SolfaMeasure& measure : copy.measures)
            measure.id = newSolfaId();
        // The end marker stays with the original and is not repeated after the copy.
        copy.endMarker.clear();
        doc.systems.insert(doc.systems.begin() + system + 1, std::move(copy));
    });
}

void ScoreEditorController::setSystemVoices(int system, std::optional<int> voices)
{
    structure([system, voices](SolfaDoc& doc) {
        SolfaSystem& sys = systemOf(doc, system);
        // Asking for the document's own count clears the override instead of storing it, so the
        // system keeps following the document: in a score of 4 voices, choosing 4 here and later
        // setVoices(6) gives this system 6.
        if (!voices || *voices == doc.voiceCount())
            sys.voices.reset();
        else
            sys.voices = std::clamp(*voices, 1, 12);
    }, system);
}

void ScoreEditorController::addVerse(int system, int voice)
{
    structure([system, voice](SolfaDoc& doc) {
        SolfaSystem& sys = systemOf(doc, system);
        const int beats = beatsOfTime(doc.time);
        QList<QStringList> verse;
        // The new verse gets one list per measure and one empty syllable per beat. Each measure is
        // asked for its own length, as some may have a beat count that differs from the time's.
        for (const SolfaMeasure& measure : sys.measures)
            verse.append(QStringList(measure.beatCount(beats), QString()));
        sys.lyrics[voice].append(verse);
    }, system);
}

void ScoreEditorController::removeVerse(int system, int voice, int verse)
{
    structure([system, voice, verse](SolfaDoc& doc) { systemOf(doc, system).removeVerse(voice, verse); }, system);
}

void ScoreEditorController::addMeasure(int system, std::optional<int> after)
{
    structure([system, after](SolfaDoc& doc) {
        SolfaSystem& sys = systemOf(doc, system);
        const int count = int(sys.measures.size());
        const int at = std::clamp(after.value_or(count - 1) + 1, 0, count);
        const int beats = std::clamp(beatsOfTime(doc.time), 1, 12);
        // The system's own voice count, when it has one, wins over the document's, so the new
        // measure matches its neighbours.
        sys.measures.insert(sys.measures.begin() + at,
                            SolfaMeasure::empty(sys.voiceCount(doc.voiceCount()), beats));
        // Every verse gets a blank list at the same index as the new measure, to keep syllables
        // and measures aligned.
        insertSyllables(sys, at, [beats](const QList<QStringList>&) { return QStringList(beats, QString()); });
    }, system);
}

void ScoreEditorController::duplicateMeasure(int system, int measure)
{
    structure([system, measure](SolfaDoc& doc) {
        SolfaSystem& sys = systemOf(doc, system);
        sys.measures.insert(sys.measures.begin() + measure + 1, sys.measures[std::size_t(measure)].copy());
        // value() gives an empty list for a verse that ends before the copied measure, where
        // indexing would be out of range.
        insertSyllables(sys, measure + 1, [measure](const QList<QStringList>& verse) { return verse.value(measure); });
    }, system);
}

void ScoreEditorController::deleteMeasure(int system, int measure)
{
    structure([system, measure](SolfaDoc& doc) {
        SolfaSystem& sys = systemOf(doc, system);
        // A system is not left without measures: removing its last one removes the system. The
        // return must follow at once, as sys may refer to an element that has just been erased.
        if (sys.measures.size() <= 1) {
            deleteSystemInPlace(doc, system);
            return;
        }
        sys.measures.erase(sys.measures.begin() + measure);
        // The verses lose the same index as the measures, so later syllables move up with their
        // notes. Verses too short to reach the measure have nothing to lose.
        for (auto& [voice, verses] : sys.lyrics)
            for (QList<QStringList>& verse : verses)
                if (measure < verse.size())
                    verse.removeAt(measure);
    }, system);
}

// Works on the document it is given because it runs inside a change already under way; calling
// deleteSystem there would start a second change through structure().
void ScoreEditorController::deleteSystemInPlace(SolfaDoc& doc, int system)
{
    if (doc.systems.size() > 1) {
        doc.systems.erase(doc.systems.begin() + system);
        return;
    }
    // The sole system stays as the same object, emptied to one blank measure without lyrics,
    // whereas deleteSystem puts a new system in its place.
    SolfaSystem& first = doc.systems.front();
    first.measures.clear();
    first.measures.push_back(SolfaMeasure::empty(doc.voiceCount(), std::clamp(beatsOfTime(doc.time), 1, 12)));
    first.lyrics.clear();
}

void ScoreEditorController::setMeasureBeats(int system, int measure, int beats)
{
    structure([system, measure, beats](SolfaDoc& doc) {
        SolfaMeasure& target = systemOf(doc, system).measures[std::size_t(measure)];
        // A count equal to the time's is stored as no count, so the measure follows a later change
        // of time. In a time of 4 beats, 4 clears bc, 3 stores 3 and 15 stores 12.
        if (beats == beatsOfTime(doc.time))
            target.bc.reset();
        else
            target.bc = std::clamp(beats, 1, 12);
    }, system);
}

void ScoreEditorController::setBarline(int system, int measure, std::optional<QString> barline)
{
    updateMeasure(system, measure, [&barline](SolfaMeasure& target) { target.barline = barline; });
}

// Shared by the operations that need nothing but one measure, such as marks, chords and slurs.
// Both indices must exist. The callback does not see the document, so what it needs from there
// must be read beforehand, as toggleSlur does.
void ScoreEditorController::updateMeasure(int system, int measure,
                                          const std::function<void(SolfaMeasure&)>& change)
{
    structure([&](SolfaDoc& doc) { change(systemOf(doc, system).measures[std::size_t(measure)]); }, system);
}

void ScoreEditorController::toggleMark(const SolfaCursor& cursor, const QString& code, bool allVoices,
                                       std::optional<QString> text)
{
    // The definition is null for an unknown code; such a mark can still be toggled, but has no
    // kind to replace and no tempo to set.
    const SolfaMarkDef* def = solfaMarkDef(code);
    // Articulations and ornaments belong to the cursor's voice unless all voices are asked for.
    // Other marks are stored without a voice and stand for the whole beat.
    const bool ownVoice = def && !allVoices
        && (def->kind == SolfaMarkKind::articulation || def->kind == SolfaMarkKind::ornament);
    updateMeasure(cursor.system, cursor.measure, [&](SolfaMeasure& measure) {
        // Fermatas are kept as a sorted list of beats apart from the marks, the same list
        // toggleFermata changes, so they must not reach the code below.
        if (code == u"fermata") {
            if (!measure.fermatas.removeOne(cursor.beat)) {
                measure.fermatas.append(cursor.beat);
                std::sort(measure.fermatas.begin(), measure.fermatas.end());
            }
            return;
        }
        const SolfaMark mark{cursor.beat, code, ownVoice ? std::optional(cursor.voice) : std::nullopt, text};
        // Finding an equal mark is the switching-off half of the toggle: it is removed and nothing
        // is added.
        if (measure.marks.removeOne(mark))
            return;
        // A beat holds one dynamic and one tempo mark at most through this path: a new dynamic on
        // beat 2 drops the dynamic there but leaves a tempo mark on the same beat.
        if (def && (def->kind == SolfaMarkKind::dynamic || def->kind == SolfaMarkKind::tempo)) {
            measure.marks.removeIf([&](const SolfaMark& other) {
                const SolfaMarkDef* otherDef = solfaMarkDef(other.code);
                return other.beat == cursor.beat && otherDef && otherDef->kind == def->kind;
            });
        }
        measure.marks.append(mark);
    });
    // Toggling a mark that carries a bpm on the first beat of the score also sets the tempo.
    // Anywhere else the document's tempo is left as it is.
    if (def && def->bpm && cursor.system == 0 && cursor.measure == 0 && cursor.beat == 0)
        setTempo(*def->bpm);
}

void ScoreEditorController::removeMark(int system, int measure, const SolfaMark& mark)
{
    updateMeasure(system, measure, [&mark](SolfaMeasure& target) { target.marks.removeOne(mark); });
}

QList<SolfaMark> ScoreEditorController::marksAt(const SolfaCursor& cursor) const
{
    return doc().systems[std::size_t(cursor.system)].measures[std::size_t(cursor.measure)].marksAt(cursor.beat,
                                                                                                    cursor.voice);
}

void ScoreEditorController::toggleFermata(const SolfaCursor& cursor)
{
    updateMeasure(cursor.system, cursor.measure, [&cursor](SolfaMeasure& measure) {
        // removeOne tells whether the beat was there, so one call both tests and switches off.
        // Sorting after an append keeps the beats in order.
        if (!measure.fermatas.removeOne(cursor.beat)) {
            measure.fermatas.append(cursor.beat);
            std::sort(measure.fermatas.begin(), measure.fermatas.end());
        }
    });
}

void ScoreEditorController::setChord(const SolfaCursor& cursor, const QString& text)
{
    // Trimming comes first so that a text of spaces counts as empty and removes the beat's chord
    // instead of storing a blank one.
    const QString chord = text.trimmed();
    updateMeasure(cursor.system, cursor.measure, [&](SolfaMeasure& measure) {
        if (chord.isEmpty())
            measure.chords.erase(cursor.beat);
        else
            measure.chords[cursor.beat] = chord;
    });
}

void ScoreEditorController::toggleSlur(const SolfaCursor& cursor)
{
    // Read here because the callback below receives the measure alone, and beatCount needs the
    // time's beats for a measure without its own count.
    const int beats = timeBeats();
    updateMeasure(cursor.system, cursor.measure, [&](SolfaMeasure& measure) {
        const int v = cursor.voice;
        const int b = cursor.beat;
        // Pressing any beat under a slur of this voice removes the whole slur, not just that beat:
        // with a slur over 1 to 3, beat 2 clears it all.
        const auto covers = [&](const SolfaSlur& slur) { return slur.voice == v && slur.fromBeat <= b && b <= slur.toBeat; };
        if (std::any_of(measure.slurs.begin(), measure.slurs.end(), covers)) {
            measure.slurs.removeIf(covers);
            return;
        }
        // A slur that ends on the beat just before is lengthened instead of a second one being
        // started: 1 to 2 becomes 1 to 3 when beat 3 is pressed.
        for (SolfaSlur& slur : measure.slurs) {
            if (slur.voice == v && slur.toBeat == b - 1) {
                slur.toBeat = b;
                return;
            }
        }
        // A new slur reaches to the next beat, held to the measure's last: in 4 beats, beat 1
        // gives 1 to 2, and beat 3 gives 3 to 3.
        measure.slurs.append({v, b, std::min(b + 1, measure.beatCount(beats) - 1)});
    });
}

void ScoreEditorController::setMeta(const SolfaMetaChange& change)
{
    // A field without a value is left alone, while an empty text is a value and blanks the field.
    edit(
        [&change](SolfaDoc& doc) {
            if (change.title)
                doc.title = *change.title;
            if (change.author)
                doc.author = *change.author;
            if (change.choir)
                doc.choir = *change.choir;
            if (change.info)
                doc.info = *change.info;
            if (change.footer)
                doc.footer = *change.footer;
        },
        QStringLiteral("meta"));
}

void ScoreEditorController::setTypography(const SolfaTypography& typography)
{
    edit([&typography](SolfaDoc& doc) { doc.typography = typography; }, QStringLiteral("typo"));
}

void ScoreEditorController::setVoices(int voices)
{
    structure([voices](SolfaDoc& doc) {
        const int n = std::clamp(voices, 1, 12);
        QStringList names = doc.voiceNames;
        while (names.size() < n)
            names.append(defaultSolfaVoiceName(int(names.size())));
        names.resize(n);
        // The defaults are worked out from the completed names, so there is one for each new
        // voice. Voices that already had an octave keep it: going from 4 to 6 takes defaults for
        // indices 4 and 5 only.
        const QList<int> defaults = SolfaDoc::defaultVoiceOctaves(names);
        QList<int> octaves;
        for (int i = 0; i < n; ++i)
            octaves.append(i < doc.voiceOctaves.size() ? doc.voiceOctaves.at(i) : defaults.at(i));
        doc.voiceNames = names;
        doc.voiceOctaves = octaves;
        // A system's own count may not exceed the document's: an override of 5 becomes 3 when the
        // score drops to 3 voices.
        for (SolfaSystem& system : doc.systems)
            if (system.voices && *system.voices > n)
                system.voices = n;
    });
}

void ScoreEditorController::renameVoice(int voice, const QString& name)
{
    const QString trimmed = name.trimmed();
    edit(
        [&](SolfaDoc& doc) {
            // An unknown voice is ignored. A blank name becomes a numbered one counted from 1, so
            // voice 2 is shown as V3.
            if (voice >= 0 && voice < doc.voiceNames.size())
                doc.voiceNames[voice] = trimmed.isEmpty() ? QStringLiteral("V%1").arg(voice + 1) : trimmed;
        },
        QStringLiteral("voix%1").arg(voice));
}

void ScoreEditorController::setVoiceOctave(int voice, int octave)
{
    structure([voice, octave](SolfaDoc& doc) {
        if (voice >= 0 && voice < doc.voiceOctaves.size())
            doc.voiceOctaves[voice] = std::clamp(octave, -3, 3);
    });
}

void ScoreEditorController::setSharpSuffix(const QString& suffix)
{
    structure([&suffix](SolfaDoc& doc) { doc.sharpSuffix = suffix; });
}

void ScoreEditorController::setMesPerSys(int measures, bool reflow)
{
    // Without a reflow the existing systems keep their measures, and the number is what addSystem
    // uses for the next one.
    structure([measures, reflow](SolfaDoc& doc) {
        if (reflow)
            doc.reflow(measures);
        else
            doc.mesPerSys = std::clamp(measures, 1, 12);
    });
}

void ScoreEditorController::setKey(const QString& key)
{
    structure([&key](SolfaDoc& doc) { doc.key = key; });
}

void ScoreEditorController::setTime(const QString& time)
{
    structure([&time](SolfaDoc& doc) { doc.time = time; });
}

void ScoreEditorController::setTranspose(int semitones)
{
    structure([semitones](SolfaDoc& doc) { doc.transpose = std::clamp(semitones, -12, 12); });
}

void ScoreEditorController::setTempo(int bpm)
{
    // The tempo is written straight to the document, not through structure() or edit(). The order
    // matters: current_ takes its head from the document, so the document must hold the new value
    // first, and changed() comes last.
    doc().tempo = std::clamp(bpm, 30, 240);
    current_ = current_.withHeadOf(doc());
    ScoreEditorState next = state();
    changed(next, false);
}

} // namespace sorel
