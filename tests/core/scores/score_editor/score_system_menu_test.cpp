// The system header's chip and menu table: the chip's counts and singulars, the voice choices with their marks,
// the verse entries, the moves greyed at the ends, and an entry run on the controller doing what it says.
#include "core/controllers/scores/score_system_menu.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Gives a null pointer when the menu has no such action, which is how a test checks that a choice
// is not offered.
const ScoreSystemMenuEntry* entryOf(const QList<ScoreSystemMenuEntry>& menu, const QString& action)
{
    for (const ScoreSystemMenuEntry& entry : menu)
        if (entry.action == action)
            return &entry;
    return nullptr;
}

} // namespace

TEST(ScoreSystemMenu, TheChipTellsWhatTheSystemHolds)
{
    auto doc = test::hymn();
    // A count set on the system itself is what adds "(réglage propre)" to its chip.
    doc->systems[0].voices = 2;
    // A fourth system with one measure and no verses: it covers the singular "1 mesure" and a chip
    // whose verse part is left out.
    SolfaSystem single;
    single.measures.push_back(SolfaMeasure::empty(4, 4));
    doc->systems.push_back(single);
    doc->normalized();
    struct Case {
        int system;
        const char* chip;
    };
    // Systems are indexed from zero and shown from one, so index 0 reads "Système 1". The third
    // has no verses either, but a voice count of its own.
    const Case cases[] = {
        {0, "Système 1 • 4 mesures • 2 voix (réglage propre) • 2 couplets ▾"},
        {1, "Système 2 • 3 mesures • 4 voix • 2 couplets ▾"},
        {2, "Système 3 • 2 mesures • 3 voix (réglage propre) ▾"},
        {3, "Système 4 • 1 mesure • 4 voix ▾"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scoreSystemChipText(*doc, c.system), QString::fromUtf8(c.chip)) << c.system;
}

TEST(ScoreSystemMenu, TheTableOffersTheVoicesVersesAndMovesOfTheSystem)
{
    auto doc = test::hymn();
    // The blank third name makes the labels fall back on the voice's number, "V3".
    doc->voiceNames = {QStringLiteral("S"), QStringLiteral("A"), QStringLiteral(""), QStringLiteral("B")};

    // The second of three systems, so it can move both ways.
    const QList<ScoreSystemMenuEntry> middle = scoreSystemMenu(*doc, 1);
    QStringList labels;
    for (const ScoreSystemMenuEntry& entry : middle)
        labels << entry.label;
    // The numbered choices stop at 3 because the score's 4 is already offered by "Comme la
    // partition (4)". A verse can be added under each of the four voices but removed only where
    // one exists, here S and V3. The empty string is the separator's label.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Ajouter une mesure"), QStringLiteral("Comme la partition (4)"),
        QStringLiteral("1 voix (S)"), QStringLiteral("2 voix (S, A)"), QStringLiteral("3 voix (S, A, V3)"),
        QStringLiteral("Couplet sous S"), QStringLiteral("Couplet sous A"), QStringLiteral("Couplet sous V3"),
        QStringLiteral("Couplet sous B"), QStringLiteral("Retirer le couplet 1 sous S"),
        QStringLiteral("Retirer le couplet 1 sous V3"), QString(), QStringLiteral("Dupliquer le système"),
        QStringLiteral("Monter"), QStringLiteral("Descendre"), QStringLiteral("Supprimer le système")}));
    // The score's count is the marked choice, and in the last system its own count of 3.
    for (const ScoreSystemMenuEntry& entry : middle)
        if (entry.submenu == scoreSystemVoicesMenuTitle())
            EXPECT_EQ(entry.marked, entry.action == QLatin1String("voices:own")) << entry.action.toStdString();
    // This system has its own count of 3, so the mark leaves the score's choice and goes to that
    // number.
    for (const ScoreSystemMenuEntry& entry : scoreSystemMenu(*doc, 2))
        if (entry.submenu == scoreSystemVoicesMenuTitle())
            EXPECT_EQ(entry.marked, entry.action == QLatin1String("voices:3")) << entry.action.toStdString();
    EXPECT_EQ(entryOf(middle, QStringLiteral("verse:add:0"))->submenu, scoreSystemLyricsMenuTitle());
    EXPECT_TRUE(entryOf(middle, QStringLiteral("up"))->enabled);
    EXPECT_TRUE(entryOf(middle, QStringLiteral("down"))->enabled);

    // The first system cannot go up nor the last down; the entries stay in the menu, disabled.
    EXPECT_FALSE(entryOf(scoreSystemMenu(*doc, 0), QStringLiteral("up"))->enabled);
    EXPECT_FALSE(entryOf(scoreSystemMenu(*doc, 2), QStringLiteral("down"))->enabled);

    // A lone system is first and last at once, so both moves are disabled.
    SolfaDoc one(QStringLiteral("4/4"), {QStringLiteral("S")});
    one.normalized();
    const QList<ScoreSystemMenuEntry> alone = scoreSystemMenu(one, 0);
    EXPECT_FALSE(entryOf(alone, QStringLiteral("up"))->enabled);
    EXPECT_FALSE(entryOf(alone, QStringLiteral("down"))->enabled);
    EXPECT_FALSE(entryOf(alone, QStringLiteral("voices:1"))) << "a one-voice score offers only the score's count";
}

TEST(ScoreSystemMenu, RemovingOneVerseRemovesThatVerseAlone)
{
    test::EditorFixture f;
    // Voice 1 receives the same two verses as voice 0, so a removal that hit the wrong voice would
    // show in the sizes checked below.
    f.doc().systems[0].lyrics[1] = f.doc().systems[0].lyrics[0];
    f.doc().normalized();
    // A copy taken before the removal, to compare the remaining verse with what it was.
    const SolfaVerses kept = f.doc().systems[0].lyrics[1];
    // The action names the voice and then the verse, both from zero: 1:1 is the second verse under
    // A, as the label says.
    const ScoreSystemMenuEntry* remove = entryOf(scoreSystemMenu(f.doc(), 0), QStringLiteral("verse:remove:1:1"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->label, QStringLiteral("Retirer le couplet 2 sous A"));
    remove->run(*f.editor);
    ASSERT_EQ(f.doc().systems[0].lyrics[1].size(), 1);
    // The second verse was removed, so the one left must be the former first.
    EXPECT_EQ(f.doc().systems[0].lyrics[1].front(), kept.front());
    EXPECT_EQ(f.doc().systems[0].lyrics[0].size(), 2);
    EXPECT_EQ(f.editor->undoDepth(), 1);
    // The chip adds up the verses of the voices: two still under S and one under A make three.
    EXPECT_EQ(scoreSystemChipText(f.doc(), 0), QStringLiteral("Système 1 • 4 mesures • 4 voix • 3 couplets ▾"));
}
