// The one reading of a sol-fa cell, of key names and of time signatures: playback, the editor, the exchange
// formats and the importers all go through these functions, so that a cell means the same everywhere.
//
// A cell is a short text per voice and beat: note letters d r m f s l t, each followed by sharps (i, e), flats
// (a, o) and octave marks (' and ,); "-" or "–" holds the previous note; "." divides the beat into equal parts and
// ".," into three quarters and one quarter; blanks separate notes that share one part; an empty cell is a rest.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sorel {

enum class SolfaTokenKind { note, tie, rest };

// One note, tie or rest read from a cell.
struct SolfaToken {
    SolfaTokenKind kind = SolfaTokenKind::rest;
    // The note letter in lower case; empty for ties and rests.
    QString syllable;
    // Number of "'" minus number of ",".
    int octave = 0;
    // Semitones: +1 per sharp letter, -1 per flat letter.
    int alteration = 0;

    // The cell text of this token, sharps written as `sharp` (the score's sharp suffix) and flats always as "a".
    QString format(const QString& sharp = QStringLiteral("i")) const;
    bool operator==(const SolfaToken&) const = default;
};

// The tokens that stand for every rest and every tie.
inline const SolfaToken solfaRestToken{SolfaTokenKind::rest, {}, 0, 0};
inline const SolfaToken solfaTieToken{SolfaTokenKind::tie, {}, 0, 0};

// One note of a split cell with its share of the beat (the shares of one cell sum to 1).
struct SolfaCellPart {
    double fraction = 1.0;
    SolfaToken token;
    bool operator==(const SolfaCellPart&) const = default;
};

// Typographic apostrophes, full-width commas, middle dots and bullets in their plain forms, "ba" at a word's start
// as "fi", trimmed.
QString normalizeSolfaCell(const QString& text);
// The notes of a cell in text order with their shares of the beat.
QList<SolfaCellPart> splitSolfaCell(const QString& cell);
// One note's text; a text that does not start with a note letter is a rest.
SolfaToken parseSolfaToken(const QString& note);
// Whether a text reads as sol-fa rather than as words.
bool looksLikeSolfaCell(const QString& text);

// The twelve key names in the order of their index (semitones above C), written with flats.
const QStringList& solfaKeyNames();
bool isSolfaKeyName(const QString& name);
// Position in solfaKeyNames, 0 for any other text.
int keyIndex(const QString& key);
// MIDI number of the tonic "d" in the octave of middle C: 60 to 71.
int keyBaseMidi(const QString& key);
// The key `semitones` above `key` (below when negative).
QString transposedKey(const QString& key, int semitones);
// The integer before the first "/", 4 when it does not parse; not clamped (beatCount clamps).
int beatsOfTime(const QString& time);
// Digits, a slash and digits: the only time a stored score keeps.
bool isSolfaTime(const QString& time);

// Semitones above the tonic of a lower-case note letter.
int solfaDegree(const QString& syllable);
// The MIDI number a note token sounds at when sung by a voice of octave shift `voiceOctave` in `key`, with the
// score's transposition.
int solfaPitch(const SolfaToken& note, const QString& key, int voiceOctave, int transpose);

} // namespace sorel
