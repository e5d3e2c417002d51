/*
 * Supplies the regular expressions by which the importer recognises labels, notes, numbers, keys,
 * times, directions and references. Each accessor keeps its pattern in a function-local static, so
 * it is compiled at the first call, only once even with several threads, and the returned
 * reference stays valid until the program ends. Callers depend on the group numbers and on what a
 * match leaves unconsumed, so a change to either reaches beyond this code. The closing list calls
 * every accessor and thereby compiles them all, which lets their validity be checked in one pass.
 */
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_text.h"

namespace sorel::solfa_import::detail {

const QRegularExpression& labelRe()
{
    // White space is required after the colon or point: "S: d" opens with a label, "S:d" does not.
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("^\\s*(S1|S2|A1|A2|T1|T2|B1|B2|Sop|Alt|Ten|Bas|S|A|T|B)\\s*[:.]\\s+"));
    return re;
}

const QRegularExpression& marksOnlyRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^[.,'\u2019]+$"));
    return re;
}

const QRegularExpression& endsWithNoteRe()
{
    // The inner ^ binds to the dash alone: a dash counts only as the whole text, so "-" matches
    // and "d-" does not, while a note may follow anything.
    static const QRegularExpression re = solfaRegex(QStringLiteral("([drmfslt][ieao]?[,'\u2019]*|^[-\u2013])$"));
    return re;
}

const QRegularExpression& startsWithNoteRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^([drmfslt]|[-\u2013]$)"));
    return re;
}

const QRegularExpression& quoteCommaRe()
{
    // The apostrophe is captured so that a replacement can put it back; the note letter is only
    // looked at and stays in the text.
    static const QRegularExpression re = solfaRegex(QStringLiteral("(['\u2019]),(?=[drmfslt])"));
    return re;
}

// Both notes are looked at without being consumed, so the match is the comma alone and "d,r,m"
// gives two matches; consuming the r would hide the second.
const QRegularExpression& commaBetweenNotesRe()
{
    // Each branch of a lookbehind has a fixed length: PCRE2 refuses "[ieao]{0,2}" there, and a refused pattern
    // matches nothing without a word.
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("(?<=[drmfslt]|[drmfslt][ieao]|[drmfslt][ieao]{2}),(?=[drmfslt])"));
    return re;
}

// Unlike endsWithNoteRe it accepts no octave mark after the note: "de" matches, "d'" does not.
const QRegularExpression& noteAtEndRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("([drmfslt][ieao]{0,2})$"));
    return re;
}

const QRegularExpression& measureNumberRe()
{
    // Allows one letter from a to d after the digits, as in "12a", which singleNumberRe refuses.
    static const QRegularExpression re = solfaRegex(QStringLiteral("^\\d{1,3}[a-d]?$"));
    return re;
}

const QRegularExpression& singleNumberRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^\\d{1,3}$"));
    return re;
}

const QRegularExpression& voltaRe()
{
    // The word "fois" or "time" is compulsory and the ordinal ending is not, so "2 fois" matches
    // as well as "2e fois"; group 1 is the digit.
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("^\\s*(\\d)\\s*(?:ère|ere|re|ème|eme|e|è|er|nd|st|rd|th)?\\.?\\s*(?:fois|time)\\s*$"),
        SolfaCase::ignored);
    return re;
}

// With no word to confirm it, the number must be the whole text and lie between 1 and 4.
const QRegularExpression& bareVoltaRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^\\s*([1-4])\\s*\\.?\\s*$"));
    return re;
}

const QRegularExpression& chordWordRe()
{
    // The group is lazy so that a closing parenthesis stays out of it: "(Am)" gives "Am", where a
    // greedy group would give "Am)".
    static const QRegularExpression re = solfaRegex(QStringLiteral("^\\(?(.+?)\\)?$"));
    return re;
}

const QRegularExpression& dynamicStemRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^[pfm]+$"), SolfaCase::ignored);
    return re;
}

const QRegularExpression& dynamicTailRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^[pf]$"), SolfaCase::ignored);
    return re;
}

const QRegularExpression& jumpWordRe()
{
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("^(D\\.?C\\.?|D\\.?S\\.?|Fine|Coda)$"), SolfaCase::ignored);
    return re;
}

// Group 1 is the key and group 2 its accidental: "Doh is Bb" gives "B" and "b". Something must
// link label and key, so a lone "Do" states nothing.
const QRegularExpression& keyRe()
{
    // The syllables are tried before the letters, so that "Fa" and "Do" read as syllables; an accidental counts
    // only when no letter follows it ("Sol Battement" is no G flat). "dia" is how Malagasy scores write it.
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("\\b(?:d\\s?o\\s?h?|dô)\\s*(?:=|:|is|est|en|dia)\\s*(do|ré|re|mi|fa|sol|la|si|[A-G])\\s*"
                       "(?:(#|♯|b|♭|dièse|diese|bémol|bemol)(?!\\p{L}))?"),
        SolfaCase::ignored);
    return re;
}

// Takes letter names only, and the link word may be absent. The closing word boundary keeps "Ton
// Dieu" from reading as the key D.
const QRegularExpression& keyAltRe()
{
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("\\b(?:key|tonalité|tonalite|ton)\\s*(?:of|:|=|de|en)?\\s*([A-G])\\s*(#|♯|b|♭)?\\b"),
        SolfaCase::ignored);
    return re;
}

// The look-arounds refuse a neighbouring digit or colon, so neither "13/4" nor the end of "1:3/4"
// reads as 3/4.
const QRegularExpression& timeRe()
{
    static const QRegularExpression re =
        solfaRegex(QStringLiteral("(?<![\\d:])\\b(2|3|4|6|9|12)\\s*/\\s*(2|4|8)\\b(?![\\d:])"));
    return re;
}

const QRegularExpression& beatCountRe()
{
    // "temps" and "beat" are ordinary words and need a colon after them; "battement" is enough
    // alone.
    static const QRegularExpression re =
        solfaRegex(QStringLiteral("battement|temps\\s*:|beats?\\s*:"), SolfaCase::ignored);
    return re;
}

const QRegularExpression& digitColonDigitRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("\\d\\s*:\\s*\\d"));
    return re;
}

const QRegularExpression& digitRunRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("\\d+"));
    return re;
}

const QRegularExpression& extenderRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^[-\u2013_]+$"));
    return re;
}

const QRegularExpression& punctuationRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^[!?,.;:»«…]+$"));
    return re;
}

const QRegularExpression& spacedDashRe()
{
    // The space before the dash is compulsory and the one after it is not: "a -b" is cut, "a-b"
    // stays whole.
    static const QRegularExpression re = solfaRegex(QStringLiteral("\\s+[-\u2013]\\s*"));
    return re;
}

// A number counts when a point or parenthesis follows, when a space and a letter follow, or when a
// capital follows at once. So "1Jesosy" opens a verse and "1er" does not. The letter is only
// looked at, so cutting off the match leaves the lyric complete.
const QRegularExpression& verseRe()
{
    static const QRegularExpression re =
        solfaRegex(QStringLiteral("^\\s*(\\d{1,2})\\s*(?:[.)]\\s*|\\s+(?=\\p{L})|(?=\\p{Lu}))"));
    return re;
}

const QRegularExpression& dotRowRe()
{
    // Needs at least two dots; a single one is no row.
    static const QRegularExpression re = solfaRegex(QStringLiteral("^[.·•](?:\\s*[.·•])+$"));
    return re;
}

// On "D.C." the match is "D.C", since no word boundary follows a final point. "D.C. al Fine" gives
// two matches, the second being "al Fine" as a whole.
const QRegularExpression& jumpTextRe()
{
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("\\b(D\\.?\\s?C\\.?|D\\.?\\s?S\\.?|Fine|al\\s+fine|Coda)\\b"), SolfaCase::ignored);
    return re;
}

const QRegularExpression& fineRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("\\bfine\\b"), SolfaCase::ignored);
    return re;
}

// Has no word boundaries and also matches the "d c" of "grand coda", so it suits text already
// known to be a direction; the same holds for jumpDsRe.
const QRegularExpression& jumpDcRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("D\\.?\\s?C"), SolfaCase::ignored);
    return re;
}

const QRegularExpression& jumpDsRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("D\\.?\\s?S"), SolfaCase::ignored);
    return re;
}

// Asks for a space on both sides, where spacedDashRe asks for one only before the dash.
const QRegularExpression& aboveDashRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("\\s[-–]\\s"));
    return re;
}

const QRegularExpression& bibleRefRe()
{
    // Anchored at both ends, so a sentence that merely contains a reference does not match. The
    // book is a single capitalised word with an optional 1 to 3 before it.
    static const QRegularExpression re = solfaRegex(QStringLiteral(
        "^\\s*(?:[1-3]\\s?)?\\p{Lu}[\\p{L}.]*\\s+\\d+\\s*[:.,]\\s*\\d+(?:\\s*[-–]\\s*\\d+)?\\s*$"));
    return re;
}

const QRegularExpression& titleSignatureRe()
{
    // Stops just before the first letter, so removing the match leaves the title; "3/4" with no
    // letter after it does not match.
    static const QRegularExpression re = solfaRegex(QStringLiteral("^\\d{1,2}\\s*/\\s*\\d{1,2}\\s*(?=\\p{L})"));
    return re;
}

const QRegularExpression& preTitleRefRe()
{
    static const QRegularExpression re =
        solfaRegex(QStringLiteral("«|\\(\\s*\\p{L}+\\.?\\s*\\d+\\s*[:.,]\\s*\\d+"));
    return re;
}

const QRegularExpression& bareKeyLabelRe()
{
    static const QRegularExpression re =
        solfaRegex(QStringLiteral("^d\\s?o\\s?h?\\s*(?:=|:|is|est|en)?$"), SolfaCase::ignored);
    return re;
}

// The pointers lead to the function statics and never dangle. A new accessor has to be added by
// hand, or it escapes any check that walks this list.
QList<std::pair<const char*, const QRegularExpression*>> importPatterns()
{
    return {{"label", &labelRe()}, {"marksOnly", &marksOnlyRe()}, {"endsWithNote", &endsWithNoteRe()},
        {"startsWithNote", &startsWithNoteRe()}, {"quoteComma", &quoteCommaRe()},
        {"commaBetweenNotes", &commaBetweenNotesRe()}, {"noteAtEnd", &noteAtEndRe()},
        {"measureNumber", &measureNumberRe()}, {"singleNumber", &singleNumberRe()}, {"volta", &voltaRe()},
        {"bareVolta", &bareVoltaRe()}, {"chordWord", &chordWordRe()}, {"dynamicStem", &dynamicStemRe()},
        {"dynamicTail", &dynamicTailRe()}, {"jumpWord", &jumpWordRe()}, {"key", &keyRe()}, {"keyAlt", &keyAltRe()},
        {"time", &timeRe()}, {"beatCount", &beatCountRe()}, {"digitColonDigit", &digitColonDigitRe()},
        {"digitRun", &digitRunRe()}, {"extender", &extenderRe()}, {"punctuation", &punctuationRe()},
        {"spacedDash", &spacedDashRe()}, {"verse", &verseRe()}, {"dotRow", &dotRowRe()},
        {"jumpText", &jumpTextRe()}, {"fine", &fineRe()}, {"jumpDc", &jumpDcRe()}, {"jumpDs", &jumpDsRe()},
        {"aboveDash", &aboveDashRe()}, {"bibleRef", &bibleRefRe()}, {"titleSignature", &titleSignatureRe()},
        {"preTitleRef", &preTitleRefRe()}, {"bareKeyLabel", &bareKeyLabelRe()}};
}

} // namespace sorel::solfa_import::detail
