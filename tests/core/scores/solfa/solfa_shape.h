// A checker of the consistent shape that normalising gives a score: what every view and playback may index
// without testing. Empty when the document has that shape, else the first fault found.
#pragma once

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"

#include <algorithm>
#include <string>

namespace sorel::test {

// Walks a score from its global settings down to single syllables and returns a message for the
// first broken rule, or an empty string. The order matters: sizes are checked before anything is
// indexed by them, and each count used for a range comes from the system or measure itself, with
// the score's value as the fallback passed in. Tests compare the result with "", so a failure
// prints the place and the fault. It is inline because it is defined in a header.
inline std::string solfaShapeFault(const SolfaDoc& doc)
{
    const auto at = [](std::size_t s, qsizetype m) {
        return "système " + std::to_string(s) + " mesure " + std::to_string(m) + " : ";
    };
    const int voices = int(doc.voiceNames.size());
    // Stops here before any voice index is judged against this count.
    if (voices < 1 || voices > 12)
        return "nombre de voix " + std::to_string(voices);
    if (doc.voiceOctaves.size() != voices)
        return "octaves des voix";
    if (std::any_of(doc.voiceOctaves.begin(), doc.voiceOctaves.end(), [](int o) { return o < -3 || o > 3; }))
        return "octave hors de -3..3";
    if (!isSolfaKeyName(doc.key))
        return "tonalité";
    if (doc.tempo < 30 || doc.tempo > 240 || doc.transpose < -12 || doc.transpose > 12 || doc.mesPerSys < 1
        || doc.mesPerSys > 12)
        return "tempo, transposition ou mesures par système";
    if (doc.systems.empty())
        return "aucun système";
    // Beats a measure has when it sets no count of its own.
    const int timeBeats = beatsOfTime(doc.time);
    for (std::size_t s = 0; s < doc.systems.size(); ++s) {
        const SolfaSystem& system = doc.systems[s];
        // Passing the score's count lets a system with its own number of voices be judged by that
        // number.
        const int v = system.voiceCount(voices);
        for (std::size_t mi = 0; mi < system.measures.size(); ++mi) {
            const SolfaMeasure& m = system.measures[mi];
            const int b = m.beatCount(timeBeats);
            const std::string where = at(s, qsizetype(mi));
            if (m.beats.size() != v)
                return where + "voix";
            for (const QStringList& row : m.beats)
                if (row.size() != b)
                    return where + "temps";
            // A mark without a voice is allowed; one with a voice must name an existing row.
            for (const SolfaMark& mark : m.marks)
                if (mark.beat < 0 || mark.beat >= b || (mark.voice && (*mark.voice < 0 || *mark.voice >= v)))
                    return where + "marque";
            for (int f : m.fermatas)
                if (f < 0 || f >= b)
                    return where + "point d'orgue";
            // Blank chords count as faults, since fitting removes them.
            for (const auto& [beat, chord] : m.chords)
                if (beat < 0 || beat >= b || chord.trimmed().isEmpty())
                    return where + "accord";
            // Both ends are beats of the same measure and may coincide. In a measure of 3 beats a
            // slur from 1 to 3 is a fault, from 1 to 2 is not.
            for (const SolfaSlur& slur : m.slurs)
                if (slur.voice < 0 || slur.voice >= v || slur.fromBeat < 0 || slur.fromBeat > slur.toBeat
                    || slur.toBeat >= b)
                    return where + "liaison";
            // The split needs a beat on either side, so a measure of one beat can have none.
            if (m.half && (*m.half < 1 || *m.half >= b))
                return where + "demi-barre";
            if (m.restBars && *m.restBars > SolfaMeasure::restBarsLimit)
                return where + "mesures de silence";
        }
        for (const auto& [voice, verses] : system.lyrics) {
            // A voice without verses must have no entry at all, not an empty one.
            if (voice < 0 || voice >= v || verses.isEmpty())
                return "système " + std::to_string(s) + " : paroles de la voix " + std::to_string(voice);
            for (const QList<QStringList>& verse : verses) {
                // Has to come before the loop below, which indexes the verse by measure.
                if (verse.size() != qsizetype(system.measures.size()))
                    return "système " + std::to_string(s) + " : couplet sans une liste par mesure";
                for (std::size_t mi = 0; mi < system.measures.size(); ++mi)
                    if (verse.at(qsizetype(mi)).size() != system.measures[mi].beatCount(timeBeats))
                        return at(s, qsizetype(mi)) + "syllabes";
            }
        }
        for (const auto& [voice, styles] : system.verseStyles) {
            const auto lyrics = system.lyrics.find(voice);
            // Fewer styles than verses is fine, more is not. The missing entry is tested first, so
            // the iterator is not read when there is none.
            if (lyrics == system.lyrics.end() || styles.size() > lyrics->second.size())
                return "système " + std::to_string(s) + " : style d'un couplet absent";
            // An empty list also counts as all default here, because all_of is true when there is
            // nothing to test.
            if (std::all_of(styles.begin(), styles.end(), [](const SolfaVerseStyle& st) { return st.isDefault(); }))
                return "système " + std::to_string(s) + " : styles tous par défaut";
        }
        if (system.lyricsAbove && !system.lyrics.contains(0))
            return "système " + std::to_string(s) + " : paroles au-dessus sans paroles";
    }
    return {};
}

} // namespace sorel::test
