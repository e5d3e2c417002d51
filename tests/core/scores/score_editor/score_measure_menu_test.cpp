// The measure menu's table read for one measure: labels with their numbers filled, the radio marks as the measure
// stands, the fermata and chord entries following the cursor, and every entry run as one undo step on that measure.
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include "core/controllers/scores/score_measure_menu.h"

using namespace sorel;
using namespace sorel::test;

namespace {

// Reads one level only, so nested entries take a call of their own on their parent's entries. A
// separator is written as "---", which lets one comparison check its place as well as the labels.
QStringList labels(const QList<SolfaMeasureMenuEntry>& entries)
{
    QStringList out;
    for (const SolfaMeasureMenuEntry& e : entries)
        out.append(e.kind == SolfaMenuKind::separator ? QStringLiteral("---") : e.label);
    return out;
}

// The entry reached by labels, one per level; fails the test when one is missing.
const SolfaMeasureMenuEntry& entry(const QList<SolfaMeasureMenuEntry>& entries, QStringList path)
{
    // The path is a copy of its own, shortened by one label at each level, and must hold at least
    // one label.
    const QString label = path.takeFirst();
    // The first entry with the label wins. The reference returned points into the list passed in,
    // so that list has to outlive its use.
    for (const SolfaMeasureMenuEntry& e : entries)
        if (e.label == label)
            return path.isEmpty() ? e : entry(e.entries, path);
    // ADD_FAILURE records the failure without leaving the function, so a reference must still be
    // returned; the static blank entry outlives the call.
    ADD_FAILURE() << "no entry " << label.toStdString();
    static const SolfaMeasureMenuEntry none;
    return none;
}

// One flag per entry in menu order, so a flag's position is the entry's index.
QList<bool> marks(const QList<SolfaMeasureMenuEntry>& entries)
{
    QList<bool> out;
    for (const SolfaMeasureMenuEntry& e : entries)
        out.append(e.marked);
    return out;
}

} // namespace

TEST(ScoreMeasureMenu, LabelsAndMarksFollowTheMeasureAndTheCursor)
{
    EditorFixture f;
    // The cursor is on measure 2, voice 1, beat 2, all counted from zero; the labels count beats
    // from one, hence "temps 3" below.
    f.select(0, 2, 1, 2);
    QList<SolfaMeasureMenuEntry> menu = solfaMeasureMenu(*f.editor, 0, 2);
    EXPECT_EQ(labels(menu), (QStringList{"Temps : 4", "Renvoi", "1re / 2e fois", "Tonalité",
                                         "Point d'orgue sur le temps 3", "Barre de fin", "Accord sur le temps 3…",
                                         "---", "Insérer une mesure après", "Dupliquer la mesure",
                                         "Supprimer la mesure"}));
    for (const SolfaMeasureMenuEntry& e : menu)
        EXPECT_TRUE(e.enabled) << e.label.toStdString();
    // The chord entry is the exception in the table: it carries a flag for the dialog and no run,
    // so run has to be tested before it is called on an arbitrary entry.
    EXPECT_TRUE(menu[6].opensChordDialog);
    EXPECT_FALSE(menu[6].run);

    const QList<SolfaMeasureMenuEntry>& beats = menu[0].entries;
    // The size is asserted before the entries are indexed. Index n stands for n + 1 beats, so the
    // single mark at index 3 below means 4 beats.
    ASSERT_EQ(beats.size(), 12);
    EXPECT_EQ(beats[0].label, "1 temps");
    EXPECT_EQ(beats[3].label, "4 temps (signature)");
    EXPECT_EQ(marks(beats), (QList<bool>{false, false, false, true, false, false, false, false, false, false, false,
                                         false}));
    EXPECT_EQ(labels(menu[3].entries).mid(0, 3),
              (QStringList{"(inchangée)", "Do = C (Do)", "Do = Db (Ré♭)"}));
    // With no barline and no ending set, the first entry of each list, the one that means none,
    // carries the mark.
    EXPECT_EQ(marks(menu[5].entries), (QList<bool>{true, false, false}));
    EXPECT_EQ(marks(menu[2].entries), (QList<bool>{true, false, false, false, false}));
    // An entry that shows a state can be marked, such as the segno; one that only acts, such as
    // the insertion at index 8, cannot.
    EXPECT_TRUE(menu[1].entries[0].markable);
    EXPECT_FALSE(menu[8].markable);

    // A measure of its own count, an ending, a key change, a segno read as "S2" and a final barline.
    f.editor->updateMeasure(0, 1, [](SolfaMeasure& m) {
        m.volta = 2;
        m.keyChange = QStringLiteral("Eb");
        m.segno = QStringLiteral("S2");
        m.jump = QStringLiteral("DC");
        m.barline = QStringLiteral("end");
    });
    menu = solfaMeasureMenu(*f.editor, 0, 1);
    // The measure's own count of 2 replaces the signature's 4 in the label, and the mark moves to
    // index 1.
    EXPECT_EQ(menu[0].label, "Temps : 2");
    EXPECT_TRUE(menu[0].entries[1].marked);
    EXPECT_EQ(menu[2].label, "2e fois");
    EXPECT_EQ(menu[3].label, "Tonalité : Do = Eb");
    // The segno and the jump are separate fields, so two entries of one submenu are marked
    // together: "S2" marks the first, "DC" the second, while D.S. and Fine stay clear.
    EXPECT_EQ(marks(menu[1].entries), (QList<bool>{true, true, false, false}));
    // The path begins with the parent's label as it now reads, with the key filled in.
    EXPECT_TRUE(entry(menu, {"Tonalité : Do = Eb", "Do = Eb (Mi♭)"}).marked);
    EXPECT_EQ(marks(menu[5].entries), (QList<bool>{false, false, true}));

    // The cursor elsewhere, or on a lyric row of this measure: no beat is chosen.
    for (const SolfaCursor& elsewhere : {SolfaCursor{0, 2, 0, 1, std::nullopt}, SolfaCursor{0, 1, 0, 1, 0}}) {
        // The first cursor is in measure 2 while the menu is for measure 1; the second is in
        // measure 1, but its last field is set, which places it on a lyric row.
        f.editor->select(elsewhere);
        menu = solfaMeasureMenu(*f.editor, 0, 1);
        EXPECT_EQ(menu[4].label, "Point d'orgue (choisir un temps)");
        EXPECT_EQ(menu[6].label, "Accord (choisir un temps)");
        EXPECT_FALSE(menu[4].enabled);
        EXPECT_FALSE(menu[6].enabled);
    }
    // The system has no measure 9, and the answer is an empty menu.
    EXPECT_TRUE(solfaMeasureMenu(*f.editor, 0, 9).isEmpty());
}

TEST(ScoreMeasureMenu, EveryEntryRunsItsOperationAsOneStep)
{
    // The path leads to the entry to run, and holds judges the first system after it has run.
    struct Case {
        QStringList path;
        std::function<bool(const SolfaSystem&)> holds;
    };
    // The return type is written out so that the measure comes back by reference and not as a
    // copy.
    const auto at = [](const SolfaSystem& s) -> const SolfaMeasure& { return s.measures[2]; };
    // The fixture's system has four measures: inserting or duplicating gives five, with the new
    // one at index 3 just after measure 2, and deleting gives three.
    const Case cases[] = {
        {{"Temps : 4", "3 temps"}, [&](const SolfaSystem& s) { return at(s).bc == 3; }},
        {{"Renvoi", "Segno (𝄋) : début de reprise"}, [&](const SolfaSystem& s) { return at(s).segno == u"S"; }},
        {{"Renvoi", "D.C. (retour au début)"}, [&](const SolfaSystem& s) { return at(s).jump == u"DC"; }},
        {{"Renvoi", "D.S. (retour au segno)"}, [&](const SolfaSystem& s) { return at(s).jump == u"DS"; }},
        {{"Renvoi", "Fine (fin après le renvoi)"}, [&](const SolfaSystem& s) { return at(s).fine; }},
        {{"1re / 2e fois", "3e fois"}, [&](const SolfaSystem& s) { return at(s).volta == 3; }},
        {{"Tonalité", "Do = Bb (Si♭)"}, [&](const SolfaSystem& s) { return at(s).keyChange == u"Bb"; }},
        {{"Point d'orgue sur le temps 2"}, [&](const SolfaSystem& s) { return at(s).fermatas == QList<int>{1}; }},
        {{"Barre de fin", "Double barre"}, [&](const SolfaSystem& s) { return at(s).barline == u"double"; }},
        {{"Insérer une mesure après"},
         [](const SolfaSystem& s) { return s.measures.size() == 5 && s.measures[3].beats[0][0].isEmpty(); }},
        {{"Dupliquer la mesure"},
         [](const SolfaSystem& s) { return s.measures.size() == 5 && s.measures[3].beats == s.measures[2].beats; }},
        {{"Supprimer la mesure"}, [](const SolfaSystem& s) { return s.measures.size() == 3; }},
    };
    for (const Case& c : cases) {
        // A new fixture for each case gives it the unedited score and an undo history that no
        // earlier case has added to.
        EditorFixture f;
        // Beat index 1 is what makes the label read "temps 2" and the stored fermata list {1}.
        f.select(0, 2, 0, 1);
        // The menu is kept in a variable because the entry found next is a reference into it.
        const QList<SolfaMeasureMenuEntry> menu = solfaMeasureMenu(*f.editor, 0, 2);
        const SolfaMeasureMenuEntry& e = entry(menu, c.path);
        // Stops before calling an empty function, which is also what a label that was not found
        // would lead to.
        ASSERT_TRUE(e.run) << c.path.join(" > ").toStdString();
        e.run(*f.editor);
        EXPECT_TRUE(c.holds(f.doc().systems[0])) << c.path.join(" > ").toStdString();
        // Selecting the beat adds no undo step, so the depth of 1 comes from the entry alone.
        EXPECT_EQ(f.editor->undoDepth(), 1) << c.path.join(" > ").toStdString();
    }
}

TEST(ScoreMeasureMenu, TogglesReplaceOrRemoveWhatTheMeasureHolds)
{
    EditorFixture f;
    // The menu is built again for every run, since labels and toggles depend on what the measure
    // holds at that moment. The temporary list lives until the whole statement ends, so the entry
    // is still valid while it runs.
    const auto run = [&](int measure, QStringList path) {
        entry(solfaMeasureMenu(*f.editor, 0, measure), std::move(path)).run(*f.editor);
    };
    // Looks the measure up anew at each call, so no reference is held across an edit.
    const auto measure = [&](int i) -> const SolfaMeasure& { return f.doc().systems[0].measures[std::size_t(i)]; };

    // D.C. and D.S. share the jump field: the second replaces the first, and choosing D.S. again
    // clears it.
    run(2, {"Renvoi", "D.C. (retour au début)"});
    run(2, {"Renvoi", "D.S. (retour au segno)"});
    EXPECT_EQ(measure(2).jump, u"DS");
    run(2, {"Renvoi", "D.S. (retour au segno)"});
    EXPECT_EQ(measure(2).jump, std::nullopt);

    // Any segno counts as set, even one named "S2", so the entry removes it instead of writing "S"
    // over it.
    f.editor->updateMeasure(0, 2, [](SolfaMeasure& x) { x.segno = QStringLiteral("S2"); });
    run(2, {"Renvoi", "Segno (𝄋) : début de reprise"});
    EXPECT_EQ(measure(2).segno, std::nullopt);

    // The second measure has two beats of its own: the signature's entry removes its count.
    run(1, {"Temps : 2", "4 temps (signature)"});
    EXPECT_EQ(measure(1).bc, std::nullopt);
    // Choosing the signature's count when the measure has none of its own leaves it without one; 4
    // is not stored.
    run(1, {"Temps : 4", "4 temps (signature)"});
    EXPECT_EQ(measure(1).bc, std::nullopt);

    // The parent's label changes from "1re / 2e fois" to "1re fois" after the first run, so the
    // second path starts differently. The key below does the same.
    run(2, {"1re / 2e fois", "1re fois"});
    run(2, {"1re fois", "Aucune"});
    EXPECT_EQ(measure(2).volta, std::nullopt);
    run(2, {"Tonalité", "Do = G (Sol)"});
    run(2, {"Tonalité : Do = G", "(inchangée)"});
    EXPECT_EQ(measure(2).keyChange, std::nullopt);
    // This parent's label stays the same whatever the barline, and "Barre simple" is stored as no
    // barline at all.
    run(2, {"Barre de fin", "Barre finale"});
    run(2, {"Barre de fin", "Barre simple"});
    EXPECT_EQ(measure(2).barline, std::nullopt);

    // Beat index 3 gives "temps 4". The first run adds the fermata and the second takes it off,
    // with the label unchanged between them.
    f.select(0, 2, 0, 3);
    run(2, {"Point d'orgue sur le temps 4"});
    run(2, {"Point d'orgue sur le temps 4"});
    EXPECT_TRUE(measure(2).fermatas.isEmpty());
}
