// The decisions of the grid's cell editor, as pure functions a test can call without a window: which typed
// characters end a beat, the note suggestions shown under a note cell, which typed characters open the editor from
// the sheet, what each navigation key does, and whether a typed chord name is accepted.
//
// A note cell ends its beat on ":" and on every white-space character (Unicode's, as `QChar::isSpace` reads it:
// the no-break and thin spaces a paste brings count); a lyric cell only on ":" and tab, so a space stays inside a
// syllable. A separator never stays in the text: the rest of it is the cell's, and the cursor moves one beat.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

enum class SolfaCellKind { note, lyric };

bool isSolfaSeparator(QChar c, SolfaCellKind kind);

// What a change of the field's text writes: the text without its separators, and whether it moves one beat on.
struct SolfaEntryChange {
    QString text;
    bool moveOn = false;
    bool operator==(const SolfaEntryChange&) const = default;
};
SolfaEntryChange solfaEntryChange(const QString& text, SolfaCellKind kind);

// The suggestions under a note cell: the eight defaults for an empty text; else, when the trimmed text ends in a
// note letter (one of d r m f s l t, at most one vowel i e a o, then apostrophes and commas), the seven variants
// of that note in the order plain, octave up, octave down, sharp (the score's suffix), flat, two octaves down, two
// octaves up, each after the text before the note; else none.
QStringList solfaSuggestions(const QString& text, const QString& sharpSuffix);

// The text that opens the cell editor when typed on the sheet: d r m f s l t in either case, "-", ".", "," or the
// apostrophe, lower-cased; none for anything else (and for more than one character).
std::optional<QString> solfaOpeningText(const QString& typed);

// ---- keys while a cell is being typed

enum class SolfaEntryAction {
    none,
    nextBeat,
    previousBeat,
    nextRow,
    previousRow,
    // Editing ends, the cell stays chosen.
    stopEditing,
    // Editing ends, no cell stays chosen.
    deselect,
};

// What the key handler knows of the field when a key comes.
struct SolfaEntryKeyContext {
    SolfaCellKind kind = SolfaCellKind::note;
    bool shift = false;
    bool hasSelection = false;
    int caret = 0;
    int length = 0;
};

struct SolfaEntryKeyOutcome {
    SolfaEntryAction action = SolfaEntryAction::none;
    // False: the key goes on to the page and then to the field's own editing.
    bool consumed = false;
    bool operator==(const SolfaEntryKeyOutcome&) const = default;
};

// One row of the key table: its keys (Qt::Key values), the condition under which it acts, and its action (Shift
// as the context says; Backtab counts as Shift+Tab). A key whose rows' conditions all fail is passed on.
struct SolfaEntryKeyRow {
    QList<int> qtKeys;
    bool (*holds)(const SolfaEntryKeyContext&);
    SolfaEntryAction (*action)(const SolfaEntryKeyContext&);
};

// Tab, Enter and the numeric pad's Enter, Down, Up, Right and Left at the ends of the text, Escape in a note cell,
// Escape in a lyric cell, Backspace in an empty field, in that order.
const QList<SolfaEntryKeyRow>& solfaEntryKeyTable();
SolfaEntryKeyOutcome solfaEntryKey(int qtKey, const SolfaEntryKeyContext& context);

// ---- chord names

inline const QString solfaChordErrorText = QStringLiteral("Accord non reconnu (ex. : G, Am7, D/F#, Bb, Sol, Rém)");

// True for an empty (or blank) text, which removes the chord, and for a name `solfaChordRe` accepts once trimmed.
bool solfaChordAccepted(const QString& text);

} // namespace sorel
