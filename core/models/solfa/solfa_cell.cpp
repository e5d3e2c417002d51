/*
 * Reads sol-fa cells into notes with shares of a beat, and turns keys, times and syllables into
 * numbers. splitSolfaCell first puts the text in plain form, cuts it at the dots, cuts each part
 * into notes and hands each note to parseSolfaToken. looksLikeSolfaCell tests the same plain form,
 * so typographic variants count there too. solfaPitch joins a parsed note with the key index and
 * the degree table.
 */
#include "core/models/solfa/solfa_cell.h"

#include "core/models/solfa/solfa_text.h"

#include <algorithm>

namespace sorel {

namespace {

// Scale order matters: solfaDegree uses a letter's position here as the index into its semitone
// table.
const QString noteLetters = QStringLiteral("drmfslt");

bool isNoteLetter(QChar c)
{
    return noteLetters.contains(c.toLower());
}

bool isTieText(QStringView text)
{
    return text == u"-" || text == u"\u2013";
}

// Must accept the same dashes as isTieText, or a dash cut off here as a note would be parsed as a
// rest.
bool isTieChar(QChar c)
{
    return c == u'-' || c == QChar(0x2013);
}

// The notes of one part of a beat: a note letter or a tie starts a new note, anything else belongs to the current
// one; at least one (empty) note.
QStringList splitCellNotes(const QString& piece)
{
    static const QRegularExpression blanks = solfaRegex(QStringLiteral("\\s+"));
    QStringList notes;
    for (const QString& word : piece.trimmed().split(blanks, Qt::SkipEmptyParts)) {
        QString current;
        for (const QChar c : word) {
            if (isNoteLetter(c) || isTieChar(c)) {
                // "di'r" gives "di'" and "r"; a mark before any letter, as in "'d", becomes a note
                // of its own and later parses as a rest.
                if (!current.isEmpty())
                    notes.append(current);
                current = QString(c);
            } else {
                current.append(c);
            }
        }
        if (!current.isEmpty())
            notes.append(current);
    }
    if (notes.isEmpty())
        notes.append(QString());
    return notes;
}

// The notes of a piece divide its share evenly: "dr" with a share of 0.5 adds two parts of 0.25.
void appendPiece(QList<SolfaCellPart>& parts, const QString& piece, double share)
{
    const QStringList notes = splitCellNotes(piece);
    for (const QString& note : notes)
        parts.append({share / double(notes.size()), parseSolfaToken(note)});
}

} // namespace

QString SolfaToken::format(const QString& sharp) const
{
    switch (kind) {
    case SolfaTokenKind::rest:
        return {};
    case SolfaTokenKind::tie:
        return QStringLiteral("-");
    case SolfaTokenKind::note:
        break;
    }
    QString text = syllable;
    // Alterations go before octave marks, the order looksLikeSolfaCell expects: "d" with
    // alteration 2 and octave -1 gives "dii,".
    if (alteration > 0)
        text += sharp.repeated(alteration);
    else if (alteration < 0)
        text += QStringLiteral("a").repeated(-alteration);
    if (octave > 0)
        text += QStringLiteral("'").repeated(octave);
    else if (octave < 0)
        text += QStringLiteral(",").repeated(-octave);
    return text;
}

QString normalizeSolfaCell(const QString& text)
{
    static const QRegularExpression apostrophes = solfaRegex(QStringLiteral("[\u2019\u2018\u00B4`\u02BC\u2032]"));
    static const QRegularExpression dots = solfaRegex(QStringLiteral("[\u00B7\u2022]"));
    // "b" is no note letter, so without this step "ba" would be read as a rest.
    static const QRegularExpression ba = solfaRegex(QStringLiteral("\\bba"), SolfaCase::ignored);
    QString cell = text;
    cell.replace(apostrophes, QStringLiteral("'"));
    cell.replace(QChar(0xFF0C), u',');
    cell.replace(dots, QStringLiteral("."));
    cell.replace(ba, QStringLiteral("fi"));
    return cell.trimmed();
}

QList<SolfaCellPart> splitSolfaCell(const QString& text)
{
    const QString cell = normalizeSolfaCell(text);
    if (cell.isEmpty())
        return {{1.0, solfaRestToken}};
    if (cell == u"-")
        return {{1.0, solfaTieToken}};
    QList<SolfaCellPart> parts;
    // Tested before the single dot, which ".," also contains: "d.,r" gives 0.75 and 0.25, not two
    // halves.
    if (const qsizetype at = cell.indexOf(QStringLiteral(".,")); at >= 0) {
        appendPiece(parts, cell.left(at), 0.75);
        appendPiece(parts, cell.mid(at + 2), 0.25);
    } else if (cell.contains(u'.')) {
        // Empty pieces are kept and become rests, so "d." is a half-beat note and a half-beat
        // rest.
        const QStringList pieces = cell.split(u'.');
        for (const QString& piece : pieces)
            appendPiece(parts, piece, 1.0 / double(pieces.size()));
    } else {
        appendPiece(parts, cell, 1.0);
    }
    return parts;
}

SolfaToken parseSolfaToken(const QString& text)
{
    const QString note = text.trimmed();
    if (note.isEmpty())
        return solfaRestToken;
    if (isTieText(note))
        return solfaTieToken;
    const QChar letter = note.at(0).toLower();
    if (!noteLetters.contains(letter))
        return solfaRestToken;
    SolfaToken token{SolfaTokenKind::note, QString(letter), 0, 0};
    // Marks add up in whatever order they come, and unknown characters are skipped without losing
    // the note: "ri'" has alteration 1 and octave 1.
    for (qsizetype i = 1; i < note.size(); ++i) {
        switch (note.at(i).toLower().unicode()) {
        case u'\'':
            ++token.octave;
            break;
        case u',':
            --token.octave;
            break;
        case u'i':
        case u'e':
            ++token.alteration;
            break;
        case u'a':
        case u'o':
            --token.alteration;
            break;
        default:
            break;
        }
    }
    return token;
}

bool looksLikeSolfaCell(const QString& text)
{
    static const QRegularExpression shape = solfaRegex(
        QStringLiteral("^(?:[drmfslt][ieao]{0,2}[',]*|[-\u2013]|\\.,?|\\s)+$"), SolfaCase::ignored);
    static const QRegularExpression noteOrTie = solfaRegex(QStringLiteral("[drmfslt-]"), SolfaCase::ignored);
    const QString cell = normalizeSolfaCell(text);
    if (cell.isEmpty() || isTieText(cell))
        return true;
    // The shape alone would accept a cell of nothing but dots, hence the second test.
    return shape.match(cell).hasMatch() && noteOrTie.match(cell).hasMatch();
}

const QStringList& solfaKeyNames()
{
    static const QStringList names = {QStringLiteral("C"), QStringLiteral("Db"), QStringLiteral("D"),
        QStringLiteral("Eb"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("Gb"), QStringLiteral("G"),
        QStringLiteral("Ab"), QStringLiteral("A"), QStringLiteral("Bb"), QStringLiteral("B")};
    return names;
}

bool isSolfaKeyName(const QString& name)
{
    return solfaKeyNames().contains(name);
}

int keyIndex(const QString& key)
{
    // A name that is not found gives -1, raised to 0, so "F#" counts as C; isSolfaKeyName tells
    // the two apart.
    return std::max<int>(0, int(solfaKeyNames().indexOf(key)));
}

int keyBaseMidi(const QString& key)
{
    return 60 + keyIndex(key);
}

QString transposedKey(const QString& key, int semitones)
{
    // The sum is 64-bit so that a large shift cannot overflow. The remainder keeps the sign: D
    // down 3 is 2 - 3 = -1, then 11, which is B.
    const int index = int((qint64(keyIndex(key)) + semitones) % 12);
    return solfaKeyNames().at(index < 0 ? index + 12 : index);
}

bool isSolfaTime(const QString& time)
{
    // Only the shape is checked: "0/4" passes, while "3 / 4" fails although beatsOfTime reads 3
    // from it.
    static const QRegularExpression shape = solfaRegex(QStringLiteral("^[0-9]+/[0-9]+$"));
    return shape.match(time).hasMatch();
}

int beatsOfTime(const QString& time)
{
    bool ok = false;
    const int beats = time.section(u'/', 0, 0).trimmed().toInt(&ok);
    return ok ? beats : 4;
}

int solfaDegree(const QString& syllable)
{
    static constexpr int degrees[] = {0, 2, 4, 5, 7, 9, 11};
    // Any text other than one lower-case note letter gets degree 0, the same as "d".
    const qsizetype at = syllable.size() == 1 ? noteLetters.indexOf(syllable.at(0)) : -1;
    return at < 0 ? 0 : degrees[at];
}

int solfaPitch(const SolfaToken& note, const QString& key, int voiceOctave, int transpose)
{
    // "s" in G for a voice at -1 with transposition 2: 67 + 7 - 12 + 2 = 64. A tie or rest has no
    // syllable and would give the tonic's pitch, so check the kind first.
    return keyBaseMidi(key) + solfaDegree(note.syllable) + note.alteration + 12 * (voiceOctave + note.octave)
        + transpose;
}

} // namespace sorel
