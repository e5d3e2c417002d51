// The table of expression marks, its lookups, and the patterns of directions and chord symbols.
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_marks.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace sorel;

// Pins the table of expression marks row by row, then the functions that read it. Codes and
// playback figures are compared with literal lists, so inserting, removing or moving a row fails
// here. Lookups by code and by written text are compared by address, which means they must hand
// back entries of the table itself and not copies. The last test covers the two patterns that tell
// directions and chord symbols from sung words.
TEST(SolfaMarks, TableHoldsTheSixtyNineRowsInOrder)
{
    const QList<SolfaMarkDef>& table = solfaMarkTable();
    // A wrong size has to stop the test, because the loops below index rows up to 68.
    ASSERT_EQ(table.size(), 69);

    // Kinds follow each other in blocks of these sizes; only tempo rows have a speed, only dynamics a level.
    struct Block {
        SolfaMarkKind kind;
        int rows;
    };
    const Block blocks[] = {{SolfaMarkKind::tempo, 14}, {SolfaMarkKind::tempoChange, 11},
        {SolfaMarkKind::dynamic, 10}, {SolfaMarkKind::dynamicChange, 10}, {SolfaMarkKind::articulation, 9},
        {SolfaMarkKind::ornament, 7}, {SolfaMarkKind::technique, 8}};
    // Runs on across the blocks without being reset, so the row counts must add up to 69: 14 + 11
    // + 10 + 10 + 9 + 7 + 8.
    qsizetype row = 0;
    for (const Block& block : blocks)
        for (int i = 0; i < block.rows; ++i, ++row) {
            const SolfaMarkDef& def = table.at(row);
            EXPECT_EQ(def.kind, block.kind) << row + 1;
            EXPECT_EQ(def.bpm.has_value(), block.kind == SolfaMarkKind::tempo) << row + 1;
            EXPECT_EQ(def.level.has_value(), block.kind == SolfaMarkKind::dynamic) << row + 1;
            // Finding the very same row also proves that no two rows share a code, since a lookup
            // can return only one of them.
            EXPECT_EQ(solfaMarkDef(def.code), &def) << row + 1;
            for (const QString& alias : def.aliases)
                EXPECT_EQ(alias, alias.toLower()) << row + 1;
        }

    // Codes (what files store) and the figures playback uses, row by row.
    const char* codes[] = {"larghissimo", "grave", "largo", "lento", "adagio", "adagietto", "andante", "andantino",
        "moderato", "allegretto", "allegro", "vivace", "presto", "prestissimo", "accel", "stringendo", "rit", "rall",
        "allargando", "calando", "atempo", "tempoprimo", "rubato", "piumosso", "menomosso", "pppp", "ppp", "pp", "p",
        "mp", "mf", "f", "ff", "fff", "ffff", "cresc", "decresc", "dim", "sfz", "sf", "rf", "subp", "subf", "fp",
        "pf", "legato", "staccato", "staccatissimo", "tenuto", "portato", "marcato", "accent", "nonlegato", "simile",
        "fermata", "trille", "mordant", "appoggiature", "acciaccature", "tremolo", "glissando", "ferme", "ouvert",
        "pizz", "arco", "consord", "senzasord", "solo", "tutti"};
    for (qsizetype i = 0; i < 69; ++i)
        EXPECT_EQ(table.at(i).code, QString::fromUtf8(codes[i])) << i + 1;
    const int bpms[] = {24, 35, 50, 56, 70, 76, 88, 96, 108, 116, 132, 152, 176, 200};
    // Tempo rows open the table, so the row index and the index into the figures are the same.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(table.at(i).bpm, bpms[i]) << i + 1;
    const double levels[] = {0.1, 0.16, 0.24, 0.34, 0.46, 0.6, 0.76, 0.88, 0.96, 1.0};
    // Dynamics start at index 25, after 14 tempo rows and 11 tempo changes; the failure message
    // counts from 1.
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(*table.at(25 + i).level, levels[i]) << 26 + i;

    // Index 54 opens the ornaments: 14 + 11 + 10 + 10 + 9 rows come before it.
    const SolfaMarkDef& fermata = table.at(54);
    EXPECT_EQ(fermata.shortForm, QStringLiteral("𝄐"));
    EXPECT_EQ(fermata.label, QStringLiteral("Point d'orgue (fermata)"));
    EXPECT_EQ(fermata.aliases, (QStringList{QStringLiteral("point d'orgue"), QStringLiteral("fermata")}));
    EXPECT_EQ(table.at(68).description, QStringLiteral("Tout le chœur"));
    EXPECT_EQ(solfaMarkKindLabel(SolfaMarkKind::ornament), QStringLiteral("Prolongation et ornements"));
    EXPECT_EQ(solfaMarkKindLabel(SolfaMarkKind::text), QStringLiteral("Texte libre"));
    // Free text is a kind with a label but has no row, so callers must expect null for its code.
    EXPECT_EQ(solfaMarkDef(QStringLiteral("text")), nullptr);
}

TEST(SolfaMarks, RecognisesWrittenMarks)
{
    struct Case {
        const char* written;
        int row; // 1-based, 0 for nothing
    };
    // Case, a closing full stop and stray spaces do not matter, even inside a mark: " m f " is mf,
    // row 31. Plain words such as "doux" and "fort" give nothing, and neither does "fffff", one f
    // longer than the longest dynamic.
    const Case cases[] = {
        {"Allegro", 11}, {"Allegro.", 11}, {"ALLEGRO", 11}, {"gai", 11}, {"Moderato", 9}, {"modéré", 9},
        {"rit.", 17}, {"ritenuto", 17}, {"a  tempo", 21}, {" m f ", 31}, {"fz", 39}, {"rfz", 41},
        {"fffff", 0}, {"Tempo I", 22}, {"staccato", 47}, {"·", 47}, {"doux", 0}, {"fort", 0}, {"pp", 28},
        {"", 0}, {"   ", 0}, {"crescendo", 36}, {"<", 36}, {"Bouche fermée", 62}, {"sub. p", 42}, {"lent", 4},
    };
    for (const Case& c : cases) {
        const SolfaMarkDef* found = recognizeSolfaMark(QString::fromUtf8(c.written));
        // Rows count from 1 in the cases, so 11 is index 10 (allegro), and 0 stands for a null
        // result.
        const SolfaMarkDef* expected = c.row ? &solfaMarkTable().at(c.row - 1) : nullptr;
        EXPECT_EQ(found, expected) << c.written << " -> " << (found ? found->code.toStdString() : "rien");
    }
}

TEST(SolfaMarks, LabelsOfMarks)
{
    EXPECT_EQ((SolfaMark{0, QStringLiteral("text"), {}, {}}).label(), QString());
    EXPECT_EQ((SolfaMark{0, QStringLiteral("text"), {}, QStringLiteral("Refrain")}).label(), QStringLiteral("Refrain"));
    EXPECT_EQ((SolfaMark{0, QStringLiteral("rit"), {}, {}}).label(), QStringLiteral("rit."));
    // A code without a row is shown as it stands, so an unknown mark stays visible instead of
    // turning blank.
    EXPECT_EQ((SolfaMark{0, QStringLiteral("inconnu"), {}, {}}).label(), QStringLiteral("inconnu"));
}

TEST(SolfaMarks, DirectionsAndChordsAreToldFromLyrics)
{
    struct Case {
        const char* text;
        bool matches;
    };
    // The whole text has to fit the pattern: "couplet 2" does, "couplet 2a" and "refrains" do not.
    // Accents may be left out, as in "tres lent".
    const Case directions[] = {
        {"Refrain", true}, {"couplet 2", true}, {"COUPLET", true}, {"Chœur", true}, {"CHŒUR", true},
        {"choeur", true}, {"avec joie", true}, {"en accélérant doucement", true}, {"Très doux", true},
        {"tres lent", true}, {"Modéré", true}, {"couplet 2a", false}, {"Gloire", false}, {"en avant", false},
        {"refrains", false},
    };
    for (const Case& c : directions)
        EXPECT_EQ(solfaTextMarkRe().match(QString::fromUtf8(c.text)).hasMatch(), c.matches) << c.text;
    // Note names need their capital, which keeps the syllable "la" a lyric while "Ré" is a chord.
    // The bass after a slash must be a note name too, so "C/h" fails.
    const Case chords[] = {
        {"G", true}, {"F#m7", true}, {"C/E", true}, {"Ré", true}, {"Solm", true}, {"C(add9)", true},
        {"Dsus4", true}, {"Bb", true}, {"E♭maj7", true}, {"H", false}, {"g", false}, {"la", false},
        {"Gloire", false}, {"C/h", false},
    };
    for (const Case& c : chords)
        EXPECT_EQ(solfaChordRe().match(QString::fromUtf8(c.text)).hasMatch(), c.matches) << c.text;
}
