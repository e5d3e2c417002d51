// A sol-fa score turned into what playback needs: the timed notes the synthesiser sounds and the timed beats the
// player follows on screen. The walk plays the measures in playing order (voltas, segni, D.C. and D.S. taken once,
// Fine, rest bars) with a running tempo and loudness driven by the score's marks.
//
// Both operations are pure functions of the document, run on the calling thread and keep nothing between calls.
#pragma once

#include <QList>

#include <optional>
#include <vector>

namespace sorel {

class SolfaDoc;

// One beat as played: its place in the score and its time.
struct SolfaBeat {
    int beat = 0;
    bool downbeat = false;
    // Seconds, already doubled by a fermata.
    double length = 0;
    int meas = 0;
    // Seconds from the start of the timeline.
    double start = 0;
    int sys = 0;
    bool operator==(const SolfaBeat&) const = default;
};

// One synthesised note.
struct SolfaEvent {
    int voice = 0;
    int midi = 60;
    double start = 0;
    // The written length; ties and slurred repeats lengthen it after the note is made.
    double length = 0;
    int sys = 0;
    int meas = 0;
    int beat = 0;
    // The dynamic level times the accents (no upper bound).
    double velocity = 0.6;
    // Joined to what follows: no gap and a shorter release.
    bool legato = false;
    // The MIDI number the note slides to.
    std::optional<int> glideTo;
    // The share of the written length that sounds.
    double gate = 1;
    bool operator==(const SolfaEvent&) const = default;
};

struct SolfaTimeline {
    // In order of creation (beat by beat, voice by voice, token by token), not sorted by start.
    std::vector<SolfaEvent> events;
    // In playing order; `start` never decreases.
    std::vector<SolfaBeat> beats;
    // Seconds: every beat plus the silence of rest bars.
    double total = 0;

    // The walk stops after this many measure steps, whatever the jumps.
    static constexpr int stepLimit = 2000;

    // The whole score, or from the first measure of the first system at `fromSystem` or after (in the key, tempo
    // and loudness the earlier measures leave), or `onlySystem` alone with its own jumps. Never fails.
    static SolfaTimeline build(const SolfaDoc& doc, std::optional<int> fromSystem = {},
                               std::optional<int> onlySystem = {});
    // The MIDI numbers sounding at a beat, at most one per voice in voice order (a held note counts from the
    // beat where it started in that measure); empty when every voice rests or when the place does not exist.
    static QList<int> chordAt(const SolfaDoc& doc, int system, int measure, int beat);
};

} // namespace sorel
