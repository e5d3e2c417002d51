// The one reading of sol-fa cells, keys and times.
#include "core/models/solfa/solfa_cell.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Builds an expected token straight from its parts, so the expectations don't depend on the parser
// under test. A positive alteration raises the note and a negative one lowers it; octave counts
// the marks, up for an apostrophe and down for a comma.
SolfaToken note(const char* letter, int octave = 0, int alteration = 0)
{
    return {SolfaTokenKind::note, QString::fromUtf8(letter), octave, alteration};
}

} // namespace

TEST(SolfaCell, SplitsCellsIntoNotesAndShares)
{
    struct Case {
        const char* cell;
        QList<SolfaCellPart> parts;
    };
    const SolfaToken d = note("d");
    const SolfaToken r = note("r");
    const SolfaToken m = note("m");
    // A comma right after a note is an octave mark, but after a dot it makes the long share:
    // "d.,r" gives 0.75 and 0.25, and in "d.,r.m" the last quarter is halved into 0.125 each. An
    // empty side of a dot counts as a rest, so shares add up to one beat. Opposite octave marks
    // cancel, as in "d,'".
    const Case cases[] = {
        {"", {{1.0, solfaRestToken}}},
        {"   ", {{1.0, solfaRestToken}}},
        {"x", {{1.0, solfaRestToken}}},
        {"d.,r", {{0.75, d}, {0.25, r}}},
        {"d.r.m", {{1.0 / 3, d}, {1.0 / 3, r}, {1.0 / 3, m}}},
        {"d r", {{0.5, d}, {0.5, r}}},
        {"dr", {{0.5, d}, {0.5, r}}},
        {"d.", {{0.5, d}, {0.5, solfaRestToken}}},
        {".d", {{0.5, solfaRestToken}, {0.5, d}}},
        {"d.,", {{0.75, d}, {0.25, solfaRestToken}}},
        {"d.,r.m", {{0.75, d}, {0.125, r}, {0.125, m}}},
        {"-", {{1.0, solfaTieToken}}},
        {"d-", {{0.5, d}, {0.5, solfaTieToken}}},
        {"d \u2013", {{0.5, d}, {0.5, solfaTieToken}}},
        {"fi", {{1.0, note("f", 0, 1)}}},
        {"fe", {{1.0, note("f", 0, 1)}}},
        {"ta", {{1.0, note("t", 0, -1)}}},
        {"to", {{1.0, note("t", 0, -1)}}},
        {"dii", {{1.0, note("d", 0, 2)}}},
        {"d''", {{1.0, note("d", 2)}}},
        {"d,'", {{1.0, note("d")}}},
        {"Ba", {{1.0, note("f", 0, 1)}}},
        {"d\u2019", {{1.0, note("d", 1)}}},
        {"s\uFF0C", {{1.0, note("s", -1)}}},
        {"d\u00B7r", {{0.5, d}, {0.5, r}}},
        {"\u00A0d r\u00A0", {{0.5, d}, {0.5, r}}},
    };
    for (const Case& c : cases) {
        const QList<SolfaCellPart> parts = splitSolfaCell(QString::fromUtf8(c.cell));
        // Stops the test on a size mismatch, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(parts.size(), c.parts.size()) << c.cell;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            EXPECT_DOUBLE_EQ(parts[i].fraction, c.parts[i].fraction) << c.cell << " " << i;
            EXPECT_EQ(parts[i].token, c.parts[i].token) << c.cell << " " << i;
        }
    }
}

TEST(SolfaCell, NormalisesTypedForms)
{
    // "ba" becomes "fi" in either case only when it stands alone, so "dba" keeps its letters.
    // Typographic quotes and primes become a plain apostrophe, and the outer spaces go.
    EXPECT_EQ(normalizeSolfaCell(QStringLiteral(" ba BA dba d\u2018 \u2032 ")), QStringLiteral("fi fi dba d' '"));
    EXPECT_EQ(normalizeSolfaCell(QStringLiteral("d\u2022r")), QStringLiteral("d.r"));
}

TEST(SolfaCell, FormatsTokens)
{
    // The argument replaces the default "i" as the sharp's ending; a double sharp repeats it.
    // Octave marks come after the ending.
    EXPECT_EQ(note("f", 0, 1).format(QStringLiteral("e")), QStringLiteral("fe"));
    EXPECT_EQ(note("t", -1, -1).format(), QStringLiteral("ta,"));
    EXPECT_EQ(note("d", 2, 2).format(), QStringLiteral("dii''"));
    EXPECT_EQ(solfaRestToken.format(), QString());
    EXPECT_EQ(solfaTieToken.format(), QStringLiteral("-"));
}

TEST(SolfaCell, TellsSolfaFromWords)
{
    struct Case {
        const char* text;
        bool solfa;
    };
    const Case cases[] = {
        {"", true}, {"-", true}, {"\u2013", true}, {"d r m", true}, {"s,.l", true}, {"la la la", true},
        {"do", true}, {"fi.s", true}, {".", false}, {"Jésus", false}, {"grand", false}, {"salut", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(looksLikeSolfaCell(QString::fromUtf8(c.text)), c.solfa) << c.text;
}

TEST(SolfaCell, KeysTimesAndPitches)
{
    EXPECT_EQ(solfaKeyNames().size(), 12);
    // Keys count semitones up from C. A name that isn't in the table, such as "C#" or a lower-case
    // "g", falls back to index 0.
    EXPECT_EQ(keyIndex(QStringLiteral("Eb")), 3);
    EXPECT_EQ(keyIndex(QStringLiteral("C#")), 0);
    EXPECT_EQ(keyIndex(QStringLiteral("g")), 0);
    EXPECT_EQ(keyBaseMidi(QStringLiteral("B")), 71);
    EXPECT_EQ(transposedKey(QStringLiteral("C"), -1), QStringLiteral("B"));
    EXPECT_EQ(transposedKey(QStringLiteral("Bb"), 2), QStringLiteral("C"));
    EXPECT_EQ(transposedKey(QStringLiteral("F"), 12), QStringLiteral("F"));
    // The wrap must hold for several octaves below zero: D is 2, 2 - 25 = -23, and adding 24 gives
    // 1, which is Db.
    EXPECT_EQ(transposedKey(QStringLiteral("D"), -25), QStringLiteral("Db"));

    struct Time {
        const char* time;
        int beats;
    };
    // Text without a fraction counts as 4 beats, but "0/4" really returns 0, so a caller can't
    // take a positive count for granted.
    for (const Time& t : {Time{"3/4", 3}, {"12/8", 12}, {"", 4}, {"C", 4}, {"0/4", 0}, {" 6 /8", 6}})
        EXPECT_EQ(beatsOfTime(QString::fromUtf8(t.time)), t.beats) << t.time;

    struct Pitch {
        const char* cell;
        const char* key;
        int voiceOctave;
        int midi;
    };
    // The pitch adds the key's base, the degree, the alteration and twelve per octave. "l," in Bb
    // for a voice one octave down is 70 + 9 - 12 - 12 = 55.
    const Pitch pitches[] = {
        {"d", "C", 0, 60}, {"t,", "C", 0, 59}, {"fi", "C", 0, 66}, {"d", "C", -1, 48}, {"d", "G", 0, 67},
        {"ta'", "C", 0, 82}, {"l,", "Bb", -1, 55},
    };
    for (const Pitch& p : pitches)
        EXPECT_EQ(solfaPitch(parseSolfaToken(QString::fromUtf8(p.cell)), QString::fromUtf8(p.key), p.voiceOctave, 0),
            p.midi)
            << p.cell << " " << p.key;
    // The last argument shifts the result by semitones: 60 - 2 = 58.
    EXPECT_EQ(solfaPitch(note("d"), QStringLiteral("C"), 0, -2), 58);
}
