// The key of a signature, the sol-fa spelling of a written pitch, and the cell text of one beat of one voice.
#include "core/services/solfa/musicxml_import.h"

#include "core/models/solfa/solfa_cell.h"

#include <algorithm>
#include <cmath>

namespace sorel::musicxml_import::detail {

namespace {

// Positions are fractions of a beat held as doubles, and a third has no exact value, so
// comparisons allow this much error.
constexpr double cellTolerance = 1e-6;
const QString stepLetters = QStringLiteral("CDEFGAB");
constexpr int stepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
const QStringList syllables{QStringLiteral("d"), QStringLiteral("r"), QStringLiteral("m"), QStringLiteral("f"),
    QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("t")};

// The remainder in C++ takes the sign of the value: -3 % 12 is -3, which this turns into 9.
int modulo(int value, int base)
{
    return ((value % base) + base) % base;
}

// A rest gives an empty symbol and the end of a tie gives a dash, as the note goes on sounding.
// Otherwise event.pitch counts from the highest pitch of the chord down, the order in which the
// import numbers them.
QString symbolOf(const VoiceNote& event, const Key& key, int voiceOctave, const QString& sharpSuffix)
{
    if (!event.pitch)
        return {};
    if (event.note->tieStop)
        return QStringLiteral("-");
    // A single pitch, as most notes have, is its own order.
    if (event.note->pitches.size() == 1)
        return solfaOf(event.note->pitches.front(), key, voiceOctave, sharpSuffix);
    std::vector<Pitch> sorted = event.note->pitches;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Pitch& a, const Pitch& b) { return a.midi > b.midi; });
    const int index = std::clamp(*event.pitch, 0, int(sorted.size()) - 1);
    return solfaOf(sorted[size_t(index)], key, voiceOctave, sharpSuffix);
}

bool nearInteger(double value)
{
    return std::abs(value - std::round(value)) <= cellTolerance;
}

} // namespace

// The tables are indexed by the number of sharps or flats, and counts beyond seven are held at
// seven. For -3 the entry is E flat: 4 - 1 gives pitch class 3. C flat gives -1, which modulo()
// brings to 11.
Key keyOfSignature(int fifths)
{
    static const std::pair<QChar, int> sharps[8] = {{u'C', 0}, {u'G', 0}, {u'D', 0}, {u'A', 0}, {u'E', 0},
        {u'B', 0}, {u'F', 1}, {u'C', 1}};
    static const std::pair<QChar, int> flats[8] = {{u'C', 0}, {u'F', 0}, {u'B', -1}, {u'E', -1}, {u'A', -1},
        {u'D', -1}, {u'G', -1}, {u'C', -1}};
    const auto& [letter, alter] = fifths >= 0 ? sharps[std::min(fifths, 7)] : flats[std::min(-std::max(fifths, -7), 7)];
    Key key;
    key.tonic = letter;
    key.tonicAlter = alter;
    key.pitchClass = modulo(stepSemitones[stepLetters.indexOf(letter)] + alter, 12);
    key.name = solfaKeyNames().at(key.pitchClass);
    return key;
}

// The syllable comes from the distance between letters and the alteration from what remains in
// semitones. In C, F sharp at midi 66 is degree 3 with g = 5, and 66 - 0 - 5 leaves 1 modulo 12: a
// raised f.
QString solfaOf(const Pitch& pitch, const Key& key, int voiceOctave, const QString& sharpSuffix)
{
    const int degree = modulo(int(stepLetters.indexOf(pitch.step)) - int(stepLetters.indexOf(key.tonic)), 7);
    const int g = stepSemitones[degree];
    int e = modulo(pitch.midi - key.pitchClass - g, 12);
    // Folds the remainder to the nearer side: B flat in C gives 11, which becomes -1, a lowered t.
    if (e > 6)
        e -= 12;
    // Taking off the alteration and the degree leaves the tonic below the note; its distance from
    // the base of the key, in twelves, is the octave, then written relative to the voice's own.
    const int octave = int(std::round(double(pitch.midi - e - g - keyBaseMidi(key.name)) / 12.0));
    return SolfaToken{SolfaTokenKind::note, syllables.at(degree), octave - voiceOctave, e}.format(sharpSuffix);
}

// Writes the beat that starts at tick s and lasts T ticks. The onsets are placed as fractions of
// the beat, and the first subdivision that fits them all decides the notation.
QString beatCell(const std::vector<VoiceNote>& notes, double s, double T, const Key& key, int voiceOctave,
    const QString& sharpSuffix)
{
    std::map<double, QString> at;
    for (const VoiceNote& event : notes) {
        const double start = double(event.note->start);
        // The tolerance applies at both ends, so an onset a hair before the next beat belongs to
        // that beat and not to this one.
        if (start >= s - cellTolerance && start < s + T - cellTolerance)
            at[(start - s) / T] = symbolOf(event, key, voiceOctave, sharpSuffix);
    }
    // Nothing starts on the beat itself: a pitched note still sounding from before is written as a
    // dash, a rest or silence as empty.
    if (!at.count(0.0)) {
        const VoiceNote* holding = nullptr;
        for (const VoiceNote& event : notes) {
            const double start = double(event.note->start);
            if (start < s && start + double(event.note->duration) > s + cellTolerance)
                holding = &event;
        }
        at[0.0] = holding && holding->pitch ? QStringLiteral("-") : QString();
    }
    if (at.size() == 1)
        return at.begin()->second;
    // Onsets at 0 and 0.75 have their own short form, such as d.,r, and must be caught before the
    // grid of 4 takes them.
    if (at.size() == 2 && std::abs(std::next(at.begin())->first - 0.75) <= cellTolerance)
        return at.begin()->second + QStringLiteral(".,") + std::next(at.begin())->second;
    // Coarser grids are tried first, so onsets at 0 and 0.5 settle on 2 although 4 would fit too.
    for (const int grid : {2, 3, 4, 6, 8}) {
        if (!std::all_of(at.begin(), at.end(), [grid](const auto& entry) { return nearInteger(entry.first * grid); }))
            continue;
        std::vector<QString> parts = std::vector<QString>(size_t(grid));
        std::vector<bool> filled = std::vector<bool>(size_t(grid), false);
        for (const auto& [fraction, symbol] : at) {
            const int slot = int(std::round(fraction * grid));
            if (slot >= 0 && slot < grid) {
                parts[size_t(slot)] = symbol;
                filled[size_t(slot)] = true;
            }
        }
        const auto run = [&](int from, int to) {
            QString text;
            for (int i = from; i < to; ++i)
                text += filled[size_t(i)] ? parts[size_t(i)] : QStringLiteral("-");
            return text;
        };
        // Thirds cannot be cut in halves, so the three symbols are written without a dot.
        if (grid == 3)
            return run(0, 3);
        // A half with nothing after its first slot shrinks to one symbol. On a grid of 4, d, r and
        // m at 0, 0.5 and 0.75 give d.rm.
        const auto half = [&](int from, int to) {
            const bool othersEmpty = std::none_of(filled.begin() + from + 1, filled.begin() + to,
                [](bool value) { return value; });
            return othersEmpty ? (filled[size_t(from)] ? parts[size_t(from)] : QStringLiteral("-")) : run(from, to);
        };
        return half(0, grid / 2) + QStringLiteral(".") + half(grid / 2, grid);
    }
    // No grid fits these onsets, and the beat keeps its first symbol.
    return at.begin()->second;
}

} // namespace sorel::musicxml_import::detail
