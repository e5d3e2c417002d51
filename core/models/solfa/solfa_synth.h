// A small wavetable synthesiser for score playback: a timeline becomes the bytes of a mono 16-bit 22,050 Hz WAV
// file, and a few MIDI numbers a held chord. One single-period table per timbre read without interpolation, a
// linear attack and release per note, a gentle decay, linear glides, optional metronome clicks, then peak
// normalisation.
//
// Everything is a pure function of its arguments and works in single precision on the table and the mix (its
// files are compiled without contracting multiply-adds), so one input gives the same bytes on any thread.
#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

struct SolfaTimeline;

enum class SolfaTimbre { orgue, flute, voix, piano };

constexpr std::array<std::pair<SolfaTimbre, std::string_view>, 4> enumNames(SolfaTimbre)
{
    return {{{SolfaTimbre::orgue, "orgue"},
             {SolfaTimbre::flute, "flute"},
             {SolfaTimbre::voix, "voix"},
             {SolfaTimbre::piano, "piano"}}};
}

// The timbre's stored name ("orgue", ...).
QString solfaTimbreName(SolfaTimbre timbre);
// The amplitudes of harmonics 1, 2, 3...
const std::vector<double>& solfaTimbreHarmonics(SolfaTimbre timbre);

// A score that cannot be rendered; the message is French and completes "Lecture impossible : ".
class SolfaSynthError : public ErrorOf<SolfaSynthError> {
public:
    using ErrorOf::ErrorOf;
};

class SolfaSynth {
public:
    static constexpr int sampleRate = 22050;
    static constexpr int tableSize = 4096;
    // Silence after the last beat, so the last notes can ring out.
    static constexpr double tailSeconds = 1.2;
    // The longest rendering: about 300 MB of mix and 300 MB of WAV, well below the 4 GB the WAV size field holds.
    static constexpr double longestSeconds = 2 * 3600;

    // The whole piece plus the tail; `muted` voices are left out. Throws SolfaSynthError, before allocating
    // anything, when the piece and its tail last more than `longestSeconds`.
    static QByteArray render(const SolfaTimeline& timeline, bool metronome, const QSet<int>& muted,
                             SolfaTimbre timbre);
    // The notes held together for `seconds` (15 ms attack, 120 ms release, no decay). Throws SolfaSynthError
    // above `longestSeconds`.
    static QByteArray chord(const QList<int>& midi, SolfaTimbre timbre, double seconds);
    // The number of samples `chord` makes for `seconds`.
    static qint64 chordSamples(double seconds);
    // A WAV file of these samples.
    static QByteArray wav(const std::vector<std::int16_t>& samples);
    // Scaled down to a peak of 0.95 when louder (never raised), rounded to 16 bits, then `wav`.
    static QByteArray toWav(const std::vector<float>& samples);
    // One period of the timbre, peaking at exactly 1.
    static std::array<float, tableSize> table(SolfaTimbre timbre);
};

} // namespace sorel
