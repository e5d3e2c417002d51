// The cell editor's decisions: which characters end a beat in note and lyric cells, the note suggestions, the
// characters that open the editor from the sheet, the key table, and the chord names the chord dialog accepts.
#include "core/models/solfa/solfa_entry.h"

#include <Qt>

#include <gtest/gtest.h>

using namespace sorel;

TEST(SolfaEntry, NoteCellsEndOnColonAndEveryUnicodeSpaceLyricCellsOnColonAndTabOnly)
{
    struct Case {
        QString typed;
        SolfaCellKind kind;
        // Holds the text the cell keeps, then whether the beat ends.
        SolfaEntryChange change;
    };
    const SolfaCellKind note = SolfaCellKind::note;
    const SolfaCellKind lyric = SolfaCellKind::lyric;
    // The ending characters are removed wherever they stand, and finding one is enough to set the
    // flag: "a:b" in a lyric cell keeps "ab" and ends the beat. In a note cell a lone space leaves
    // an empty text and still ends the beat, while in a lyric cell both the plain and the no-break
    // space stay in the text.
    const Case cases[] = {
        {QStringLiteral("d"), note, {QStringLiteral("d"), false}},
        {QStringLiteral("d "), note, {QStringLiteral("d"), true}},
        {QStringLiteral("d:"), note, {QStringLiteral("d"), true}},
        // Pasted "d:r" stays in one cell as "dr".
        {QStringLiteral("d:r"), note, {QStringLiteral("dr"), true}},
        {QStringLiteral("d\u00a0"), note, {QStringLiteral("d"), true}},
        {QStringLiteral("d\u2009"), note, {QStringLiteral("d"), true}},
        {QStringLiteral("d\u202f"), note, {QStringLiteral("d"), true}},
        {QStringLiteral("d\u3000"), note, {QStringLiteral("d"), true}},
        {QStringLiteral("d\t"), note, {QStringLiteral("d"), true}},
        {QStringLiteral("d\n"), note, {QStringLiteral("d"), true}},
        {QStringLiteral(" "), note, {QString(), true}},
        {QStringLiteral("gloi re"), lyric, {QStringLiteral("gloi re"), false}},
        {QStringLiteral("gloi\u00a0re"), lyric, {QStringLiteral("gloi\u00a0re"), false}},
        {QStringLiteral("gloi\t"), lyric, {QStringLiteral("gloi"), true}},
        {QStringLiteral("a:b"), lyric, {QStringLiteral("ab"), true}},
        {QString(), lyric, {QString(), false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solfaEntryChange(c.typed, c.kind), c.change) << c.typed.toStdString() << int(c.kind);
}

TEST(SolfaEntry, SuggestionsReplaceTheLastNoteAndItsMarks)
{
    // The suffix is the ending that the raised note takes in the suggestions, "i" or "e".
    struct Case {
        QString text;
        QString suffix;
        QStringList suggestions;
    };
    const auto list = [](std::initializer_list<const char*> items) {
        QStringList out;
        for (const char* i : items)
            out.append(QString::fromUtf8(i));
        return out;
    };
    // Offered when the cell is empty or holds only spaces: the seven note letters and the tie.
    const QStringList defaults = list({"d", "r", "m", "f", "s", "l", "t", "-"});
    // For "d.r'" the last note loses its apostrophe, leaving "d.r", and each suggestion adds one
    // ending to that stem, so the earlier "d." is kept. An alteration is dropped in the same way:
    // "ta," starts again from "t". The order is part of the expectation. Text that doesn't finish
    // on a lower-case note, such as "d-", "." or "D", gets no suggestions.
    const Case cases[] = {
        {QString(), QStringLiteral("i"), defaults},
        {QStringLiteral("  "), QStringLiteral("e"), defaults},
        {QStringLiteral("d.r'"), QStringLiteral("i"), list({"d.r", "d.r'", "d.r,", "d.ri", "d.ra", "d.r,,", "d.r''"})},
        {QStringLiteral("d.r'"), QStringLiteral("e"), list({"d.r", "d.r'", "d.r,", "d.re", "d.ra", "d.r,,", "d.r''"})},
        {QStringLiteral("ta,"), QStringLiteral("i"), list({"t", "t'", "t,", "ti", "ta", "t,,", "t''"})},
        {QStringLiteral("ta,"), QStringLiteral("e"), list({"t", "t'", "t,", "te", "ta", "t,,", "t''"})},
        {QStringLiteral("s"), QStringLiteral("i"), list({"s", "s'", "s,", "si", "sa", "s,,", "s''"})},
        // Surrounding spaces are dropped before the match.
        {QStringLiteral(" fi,, "), QStringLiteral("e"), list({"f", "f'", "f,", "fe", "fa", "f,,", "f''"})},
        {QStringLiteral("-"), QStringLiteral("i"), {}},
        {QStringLiteral("d-"), QStringLiteral("i"), {}},
        {QStringLiteral("D"), QStringLiteral("i"), {}},
        {QStringLiteral("x"), QStringLiteral("e"), {}},
        {QStringLiteral("."), QStringLiteral("i"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solfaSuggestions(c.text, c.suffix), c.suggestions) << c.text.toStdString() << c.suffix.toStdString();
}

TEST(SolfaEntry, OnlyNoteLettersAndMarksOpenTheEditorLowerCased)
{
    for (const char* opens : {"d", "r", "m", "f", "s", "l", "t", "-", ".", ",", "'"}) {
        EXPECT_EQ(solfaOpeningText(QString::fromLatin1(opens)), QString::fromLatin1(opens)) << opens;
        // Upper-casing changes the letters only; for the marks this repeats the check above.
        EXPECT_EQ(solfaOpeningText(QString::fromLatin1(opens).toUpper()), QString::fromLatin1(opens)) << opens;
    }
    // The opening text is a single character, so "dr" is refused although both of its letters
    // would open the editor one at a time. No value means that the editor stays closed, which
    // differs from opening it with an empty text.
    for (const char* stays : {"a", "x", "1", ":", " ", "", "dr", "é"})
        EXPECT_EQ(solfaOpeningText(QString::fromUtf8(stays)), std::nullopt) << stays;
}

TEST(SolfaEntry, KeyTableActsAtTheTextsEndsAndPassesTheRestOn)
{
    using A = SolfaEntryAction;
    const SolfaCellKind note = SolfaCellKind::note;
    const SolfaCellKind lyric = SolfaCellKind::lyric;
    struct Case {
        int key;
        // The members are, in order, the kind of cell, whether Shift is held, whether the opening
        // selection is still in place, the caret's position and the text's length.
        SolfaEntryKeyContext context;
        // The flag says whether the key is taken; with false it is left to the text field.
        SolfaEntryKeyOutcome outcome;
    };
    // Shift turns Tab and Enter around, while Backtab goes back without it. Right leaves the cell
    // only with the caret at the end, 2 of 2, and Left only at 0. An empty cell has position and
    // length both 0, so there Backspace steps back, whereas at 1 of 1 it must stay with the field
    // to delete a character. Escape is the key whose action depends on the kind of cell.
    const Case cases[] = {
        {Qt::Key_Tab, {note, false, true, 0, 2}, {A::nextBeat, true}},
        {Qt::Key_Tab, {lyric, true, false, 1, 2}, {A::previousBeat, true}},
        {Qt::Key_Backtab, {note, false, false, 0, 0}, {A::previousBeat, true}},
        {Qt::Key_Return, {note, false, false, 0, 0}, {A::nextRow, true}},
        {Qt::Key_Enter, {lyric, true, false, 0, 3}, {A::previousRow, true}},
        {Qt::Key_Down, {note, false, true, 1, 3}, {A::nextRow, true}},
        {Qt::Key_Up, {lyric, false, false, 0, 0}, {A::previousRow, true}},
        {Qt::Key_Right, {note, false, false, 2, 2}, {A::nextBeat, true}},
        // With the opening selection, or the caret inside, the field moves its caret.
        {Qt::Key_Right, {note, false, true, 2, 2}, {A::none, false}},
        {Qt::Key_Right, {lyric, false, false, 1, 2}, {A::none, false}},
        {Qt::Key_Left, {note, false, false, 0, 2}, {A::previousBeat, true}},
        {Qt::Key_Left, {note, false, true, 0, 2}, {A::none, false}},
        {Qt::Key_Left, {lyric, false, false, 1, 2}, {A::none, false}},
        {Qt::Key_Escape, {note, false, false, 0, 1}, {A::stopEditing, true}},
        {Qt::Key_Escape, {lyric, false, false, 0, 1}, {A::deselect, true}},
        {Qt::Key_Backspace, {note, false, false, 0, 0}, {A::previousBeat, true}},
        {Qt::Key_Backspace, {lyric, false, false, 1, 1}, {A::none, false}},
        {Qt::Key_Delete, {note, false, false, 0, 0}, {A::none, false}},
        {Qt::Key_Home, {note, false, false, 0, 0}, {A::none, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solfaEntryKey(c.key, c.context), c.outcome) << std::hex << c.key;
    // Pins the size of the table, so a change in its number of rows has to be made here too.
    EXPECT_EQ(solfaEntryKeyTable().size(), 9);
}

TEST(SolfaEntry, ChordNamesAcceptedAsTheyAreWritten)
{
    // Both letter names and French note names pass, with a capital first. A slash introduces a
    // bass note, and blank text is accepted, as are trailing spaces.
    for (const char* accepted : {"G", "Am7", "D/F#", "Bb", "Sol", "Rém", "Do#m7", "Ré♭m/La", "Gm7/Sib", "Cmaj7#11",
                                 "C7(b9)", "C(add9)", "Am7b5", "C9sus4", "C13", "Re", "", "   ", "Am7  "})
        EXPECT_TRUE(solfaChordAccepted(QString::fromUtf8(accepted))) << accepted;
    // Case matters, so "g" and "sol" fail where "G" and "Sol" pass. What follows a slash must be a
    // note, which rules out "Eb6/9", and a second slash is refused. The typographic sharp in
    // "D/F♯" is refused although the plain "#" passes.
    for (const char* refused : {"H", "g", "sol", "C/E/G", "N.C.", "C123", "Eb6/9", "D/F♯", "XZ"})
        EXPECT_FALSE(solfaChordAccepted(QString::fromUtf8(refused))) << refused;
}
