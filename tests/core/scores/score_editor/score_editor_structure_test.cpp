// Systems, measures, verses, voices, marks, fermatas, chords, slurs and score settings: each one undo step with
// the expected shape, no-ops that push nothing, and the cursor kept or cleared by structure changes.
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include "core/models/solfa/solfa_cell.h"

using namespace sorel;
using namespace sorel::test;

namespace {

using Cursor = SolfaCursor;

// One system of one 4-beat measure, SATB, one verse under voice 0 and a voice count of its own.
std::shared_ptr<SolfaDoc> oneMeasure()
{
    // The changes below are made directly on the document, not through an editor, so normalized()
    // comes last, once they are all in place.
    auto doc = SolfaDoc::empty(QStringLiteral("Amen"), QStringLiteral("4/4"), 4);
    doc->systems[0].measures.resize(1);
    doc->systems[0].measures[0].beats[0] = QStringList{QStringLiteral("d"), QStringLiteral("r"), QStringLiteral("m"),
                                                        QStringLiteral("f")};
    doc->systems[0].voices = 3;
    doc->systems[0].lyrics[0] = {{QStringList(4, QStringLiteral("A"))}};
    doc->normalized();
    return doc;
}

// Where an operation is tried: alone picks the one-measure score and its system 0, otherwise
// system 1 of the hymn is used. The index is that of the measure operated on.
struct Place {
    const char* what;
    bool alone;
    int measure;
};
// System 1 of the hymn has three measures; the one-measure score has one.
const Place places[] = {{"first", false, 0}, {"middle", false, 1}, {"last", false, 2}, {"alone", true, 0}};

// Each block builds a fresh editor, so an undo depth of exactly 1 shows that its single operation
// made one step, lyrics included.
TEST(ScoreEditorStructure, MeasureOperationsAtEveryPlaceAreOneStepEach)
{
    for (const Place& p : places) {
        const int s = p.alone ? 0 : 1;
        const auto fixture = [&] { return std::make_unique<EditorFixture>(p.alone ? oneMeasure() : hymn()); };
        const auto count = [](EditorFixture& f, int sys) { return int(f.doc().systems[std::size_t(sys)].measures.size()); };
        {
            auto f = fixture();
            const int before = count(*f, s);
            // The new measure goes after the given one, at index + 1, also when the given one is
            // the last.
            f->editor->addMeasure(s, p.measure);
            EXPECT_EQ(count(*f, s), before + 1) << p.what;
            const SolfaMeasure& added = f->doc().systems[std::size_t(s)].measures[std::size_t(p.measure + 1)];
            // The expected list takes its number of voices from the measure itself; what is
            // checked is that each voice has four empty beats.
            EXPECT_EQ(added.beats, QList<QStringList>(added.beats.size(), QStringList(4, QString()))) << p.what;
            // Lyrics are stored by verse and measure beside the notes, so they need an empty entry
            // at the same index; otherwise later syllables would slide under the wrong measure.
            EXPECT_EQ(f->doc().systems[std::size_t(s)].lyrics.at(0)[0][p.measure + 1], QStringList(4, QString()));
            EXPECT_EQ(f->editor->undoDepth(), 1) << p.what;
        }
        {
            auto f = fixture();
            const SolfaSystem& sys = f->doc().systems[std::size_t(s)];
            // Copied, not referenced: the operation changes the list this measure lives in, so
            // both the source and its syllables are taken before it and the system is looked up
            // again after it.
            const SolfaMeasure source = sys.measures[std::size_t(p.measure)];
            const QStringList syllables = sys.lyrics.at(0)[0][p.measure];
            f->editor->duplicateMeasure(s, p.measure);
            const SolfaSystem& after = f->doc().systems[std::size_t(s)];
            EXPECT_EQ(after.measures[std::size_t(p.measure + 1)].beats, source.beats) << p.what;
            // The notes are equal but the id is new, so the two measures can be told apart.
            EXPECT_NE(after.measures[std::size_t(p.measure + 1)].id, source.id) << p.what;
            EXPECT_EQ(after.lyrics.at(0)[0][p.measure + 1], syllables) << p.what;
            EXPECT_EQ(f->editor->undoDepth(), 1) << p.what;
        }
        {
            auto f = fixture();
            const int before = count(*f, s);
            // The id shows that the system itself survives, rather than being replaced by a new
            // one of the same shape.
            const QString id = f->doc().systems[std::size_t(s)].id;
            const int systems = int(f->doc().systems.size());
            f->editor->deleteMeasure(s, p.measure);
            EXPECT_EQ(int(f->doc().systems.size()), systems) << p.what;
            EXPECT_EQ(f->doc().systems[std::size_t(s)].id, id) << p.what;
            if (p.alone) {
                // The only measure of the only system: the same system, one empty measure, no lyrics.
                EXPECT_EQ(count(*f, s), 1);
                EXPECT_EQ(f->doc().systems[0].measures[0].cell(0, 0), QString());
                EXPECT_TRUE(f->doc().systems[0].lyrics.empty());
                // Emptying the measure leaves the system's own voice count of 3, unlike deleting
                // the system, which drops it.
                EXPECT_EQ(f->doc().systems[0].voices, 3);
            } else {
                EXPECT_EQ(count(*f, s), before - 1) << p.what;
                EXPECT_EQ(f->doc().systems[1].lyrics.at(0)[0].size(), before - 1) << p.what;
            }
            EXPECT_EQ(f->editor->undoDepth(), 1) << p.what;
        }
        {
            auto f = fixture();
            // Three beats instead of four: the count is stored on the measure, and both the notes
            // and the syllables are shortened to match.
            f->editor->setMeasureBeats(s, p.measure, 3);
            const SolfaMeasure& m = f->doc().systems[std::size_t(s)].measures[std::size_t(p.measure)];
            EXPECT_EQ(m.bc, 3) << p.what;
            EXPECT_EQ(m.beats[0].size(), 3) << p.what;
            EXPECT_EQ(f->doc().systems[std::size_t(s)].lyrics.at(0)[0][p.measure].size(), 3) << p.what;
            EXPECT_EQ(f->editor->undoDepth(), 1) << p.what;
            // Taken before the undo, which replaces the document and ends the life of the
            // reference m.
            const Json changed = f->docJson();
            f->editor->undo();
            f->editor->redo();
            EXPECT_EQ(f->docJson(), changed) << p.what;
        }
    }
}

// The measure starts with a count of its own. Four equals the beats of the time, so nothing is
// stored and the measure follows the time again; 0 is raised to 1, 20 is lowered to 12, and 2 is
// stored as given.
TEST(ScoreEditorStructure, MeasureBeatsFollowTheTimeOrAreClamped)
{
    EditorFixture f;
    for (const auto& [beats, stored] : std::vector<std::pair<int, std::optional<int>>>{
             {4, std::nullopt}, {0, 1}, {20, 12}, {2, 2}}) {
        f.editor->setMeasureBeats(0, 1, beats);
        EXPECT_EQ(f.doc().systems[0].measures[1].bc, stored) << beats;
    }
}

TEST(ScoreEditorStructure, SystemsAreAddedDeletedMovedAndDuplicated)
{
    {
        EditorFixture f;
        // From three systems, the first call appends at index 3, the second inserts after it at 4,
        // and the third inserts after system 0 at 1, which pushes the other two to 4 and 5. Hence
        // the indexes 1, 4 and 5 below.
        f.editor->addSystem();
        f.editor->addSystem(3);
        f.editor->addSystem(0);
        ASSERT_EQ(f.doc().systems.size(), 6u);
        for (int s : {1, 4, 5}) {
            EXPECT_EQ(f.doc().systems[std::size_t(s)].measures.size(), 4u) << s;
            EXPECT_TRUE(f.doc().systems[std::size_t(s)].lyrics.empty()) << s;
        }
        EXPECT_EQ(f.editor->undoDepth(), 3);
    }
    {
        EditorFixture f(oneMeasure());
        const QString id = f.doc().systems[0].id;
        // A score never drops to zero systems here: the only one is replaced by a new one with
        // another id, one measure, no lyrics and no voice count of its own.
        f.editor->deleteSystem(0);
        ASSERT_EQ(f.doc().systems.size(), 1u);
        EXPECT_NE(f.doc().systems[0].id, id);
        EXPECT_EQ(f.doc().systems[0].measures.size(), 1u);
        EXPECT_TRUE(f.doc().systems[0].lyrics.empty());
        EXPECT_FALSE(f.doc().systems[0].voices);
    }
    {
        EditorFixture f;
        const QString third = f.doc().systems[2].id;
        // Leaves system 1 with a single measure. Deleting that measure removes the whole system,
        // because others remain, and the third system moves up to index 1.
        f.editor->edit([](SolfaDoc& doc) { doc.systems[1].measures.resize(1); });
        f.editor->deleteMeasure(1, 0);
        ASSERT_EQ(f.doc().systems.size(), 2u) << "the only measure of system 2 of 3 takes its system";
        EXPECT_EQ(f.doc().systems[1].id, third);
    }
    {
        EditorFixture f;
        const QString ids[] = {f.doc().systems[0].id, f.doc().systems[1].id, f.doc().systems[2].id};
        // The two neighbours change places and the current system follows the one that moved, from
        // 0 to 1.
        f.editor->moveSystem(0, 1);
        EXPECT_EQ(f.doc().systems[0].id, ids[1]);
        EXPECT_EQ(f.doc().systems[1].id, ids[0]);
        EXPECT_EQ(f.state().currentSystem, 1);
        const Json moved = f.docJson();
        // One move would go past the end and the other before the start. Both leave the document
        // as it was but add a step each, which makes three with the real move.
        f.editor->moveSystem(2, 1);
        f.editor->moveSystem(0, -1);
        EXPECT_EQ(f.docJson(), moved);
        EXPECT_EQ(f.editor->undoDepth(), 3) << "an impossible move still counts as an edit";
    }
    {
        EditorFixture f;
        // The end marker is set so that its absence from the copy means something: everything sung
        // is duplicated, the marker is not.
        f.editor->edit([](SolfaDoc& doc) { doc.systems[1].endMarker = QStringLiteral("D.C."); });
        f.editor->duplicateSystem(1);
        ASSERT_EQ(f.doc().systems.size(), 4u);
        // Both references are taken after the duplication, since inserting a system may move the
        // others in memory.
        const SolfaSystem& source = f.doc().systems[1];
        const SolfaSystem& copy = f.doc().systems[2];
        EXPECT_NE(copy.id, source.id);
        for (std::size_t m = 0; m < copy.measures.size(); ++m) {
            EXPECT_NE(copy.measures[m].id, source.measures[m].id);
            EXPECT_EQ(copy.measures[m].beats, source.measures[m].beats);
        }
        EXPECT_EQ(copy.lyrics, source.lyrics);
        EXPECT_TRUE(copy.endMarker.isEmpty());
        // Writing in the copy must not show in the source, which proves that the two share no
        // notes.
        f.editor->setText(Cursor{2, 0, 0, 0, std::nullopt}, QStringLiteral("f"));
        EXPECT_NE(f.doc().systems[1].measures[0].cell(0, 0), QStringLiteral("f"));
    }
}

TEST(ScoreEditorStructure, StructureChangesKeepOrClearTheCursor)
{
    // A change is applied with the cursor on a given cell; an empty result means that the cursor
    // must be cleared.
    struct Case {
        const char* what;
        Cursor cursor;
        std::function<void(ScoreEditorController&)> change;
        std::optional<Cursor> after;
    };
    // A kept cursor keeps its numbers and does not follow its content: once system 0 is deleted,
    // {1, 0, 1, 1} points into what was system 2. That system has no voice 3, so the same deletion
    // clears a cursor on voice 3.
    const Case cases[] = {
        {"last system deleted under the cursor", {2, 0, 0, 1, std::nullopt},
         [](ScoreEditorController& e) { e.deleteSystem(2); }, std::nullopt},
        {"an earlier system deleted: the same indexes", {1, 0, 1, 1, std::nullopt},
         [](ScoreEditorController& e) { e.deleteSystem(0); }, Cursor{1, 0, 1, 1, std::nullopt}},
        {"an earlier system deleted: no such voice there", {1, 0, 3, 1, std::nullopt},
         [](ScoreEditorController& e) { e.deleteSystem(0); }, std::nullopt},
        {"a later measure deleted", {0, 1, 0, 1, std::nullopt},
         [](ScoreEditorController& e) { e.deleteMeasure(0, 3); }, Cursor{0, 1, 0, 1, std::nullopt}},
        {"the last verse removed under the cursor", {0, 2, 0, 1, 1},
         [](ScoreEditorController& e) { e.removeVerse(0, 0, 1); }, std::nullopt},
        {"beats cut under the cursor", {0, 0, 0, 3, std::nullopt},
         [](ScoreEditorController& e) { e.setMeasureBeats(0, 0, 2); }, std::nullopt},
        {"voices cut under the cursor", {0, 0, 3, 0, std::nullopt},
         [](ScoreEditorController& e) { e.setVoices(2); }, std::nullopt},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        f.editor->select(c.cursor, true);
        // The cell is being edited with text waiting, so the checks below show that editing goes
        // on with a kept cursor, and that a lost one takes the editing and the waiting text with
        // it.
        f.editor->startEditing(QStringLiteral("d"));
        c.change(*f.editor);
        EXPECT_EQ(f.state().cursor, c.after) << c.what;
        EXPECT_EQ(f.state().editing, c.after.has_value()) << c.what;
        if (!c.after) {
            EXPECT_FALSE(f.state().pendingText) << c.what;
        }
        // Also matters when the last system was the current one: its index would otherwise point
        // past the end.
        EXPECT_LT(f.state().currentSystem, int(f.doc().systems.size())) << c.what;
    }
}

TEST(ScoreEditorStructure, VersesAreAddedAndRemoved)
{
    EditorFixture f;
    f.editor->addVerse(2, 1);
    ASSERT_EQ(f.doc().systems[2].lyrics.at(1).size(), 1);
    // The new verse is shaped like its system: two measures of four empty syllables.
    EXPECT_EQ(f.doc().systems[2].lyrics.at(1)[0], QList<QStringList>(2, QStringList(4, QString())));
    f.editor->removeVerse(2, 1, 0);
    // Removing the last verse of a voice removes the voice's entry as well, instead of leaving an
    // empty list behind.
    EXPECT_FALSE(f.doc().systems[2].lyrics.contains(1));
    const Json before = f.docJson();
    f.editor->removeVerse(2, 1, 5);
    EXPECT_EQ(f.docJson(), before);
    EXPECT_EQ(f.editor->undoDepth(), 3) << "removing a verse that is not there is still a step";
}

TEST(ScoreEditorStructure, MarksToggleReplaceTheirKindAndTheFirstTempoSetsTheScore)
{
    EditorFixture f;
    const Cursor start{0, 0, 1, 0, std::nullopt};
    const Cursor later{0, 2, 1, 1, std::nullopt};
    // Looks the measure up on each call and returns a copy, so no result dangles when a later
    // change alters the document.
    const auto marks = [&](const Cursor& c) { return f.doc().systems[0].measures[std::size_t(c.measure)].marks; };
    f.editor->toggleMark(later, QStringLiteral("mf"));
    // The same code on the same beat takes the mark off again. The list is back to empty, but the
    // history has two steps.
    f.editor->toggleMark(later, QStringLiteral("mf"));
    EXPECT_TRUE(marks(later).isEmpty());
    EXPECT_EQ(f.editor->undoDepth(), 2);
    f.editor->toggleMark(later, QStringLiteral("p"));
    // Both are dynamics, so the second replaces the first instead of standing beside it. A mark
    // lists beat, code, voice and text; a dynamic carries no voice.
    f.editor->toggleMark(later, QStringLiteral("f"));
    EXPECT_EQ(marks(later), (QList<SolfaMark>{{1, QStringLiteral("f"), std::nullopt, std::nullopt}}));
    f.editor->toggleMark(later, QStringLiteral("accent"));
    // Without the flag the accent belongs to the cursor's voice, 1; with it the accent has no
    // voice. The two count as different marks and stay side by side, after the dynamic that mid(1)
    // skips.
    f.editor->toggleMark(later, QStringLiteral("accent"), true);
    EXPECT_EQ(marks(later).mid(1), (QList<SolfaMark>{{1, QStringLiteral("accent"), 1, std::nullopt},
                                                     {1, QStringLiteral("accent"), std::nullopt, std::nullopt}}));
    EXPECT_EQ(f.editor->marksAt(later).size(), 3);
    f.editor->toggleMark(later, QStringLiteral("text"), false, QStringLiteral("Refrain"));
    EXPECT_EQ(marks(later).last().text, QStringLiteral("Refrain"));
    // The mark to remove is given by its value, together with its system and measure.
    f.editor->removeMark(0, 2, marks(later).last());
    EXPECT_EQ(marks(later).size(), 3);

    f.editor->toggleMark(later, QStringLiteral("allegro"));
    EXPECT_EQ(f.doc().tempo, 90) << "only the first beat of the score sets the tempo";
    f.editor->toggleMark(start, QStringLiteral("andante"));
    // Tempo marks replace each other as well, and on the first beat of the score the mark also
    // sets the tempo, to 132 for this one.
    f.editor->toggleMark(start, QStringLiteral("allegro"));
    EXPECT_EQ(marks(start), (QList<SolfaMark>{{0, QStringLiteral("allegro"), std::nullopt, std::nullopt}}));
    EXPECT_EQ(f.doc().tempo, 132);
    f.editor->toggleMark(start, QStringLiteral("fermata"));
    EXPECT_EQ(f.doc().systems[0].measures[0].fermatas, QList<int>{0});
    EXPECT_EQ(marks(start).size(), 1) << "a fermata is not a mark";
    // Beats are added in the order 0, 2, 1 and read back sorted. The cursor is on voice 0 here and
    // on voice 1 above, yet both go into one list, as a fermata belongs to the beat and not to a
    // voice.
    f.editor->toggleFermata(Cursor{0, 0, 0, 2, std::nullopt});
    f.editor->toggleFermata(Cursor{0, 0, 0, 1, std::nullopt});
    EXPECT_EQ(f.doc().systems[0].measures[0].fermatas, (QList<int>{0, 1, 2}));
    f.editor->toggleFermata(Cursor{0, 0, 0, 1, std::nullopt});
    EXPECT_EQ(f.doc().systems[0].measures[0].fermatas, (QList<int>{0, 2}));
    // Chords are kept by beat and trimmed. A text of spaces only is empty once trimmed, and it
    // removes the entry.
    f.editor->setChord(later, QStringLiteral(" Am7 "));
    EXPECT_EQ(f.doc().systems[0].measures[2].chords.at(1), QStringLiteral("Am7"));
    f.editor->setChord(later, QStringLiteral("   "));
    EXPECT_FALSE(f.doc().systems[0].measures[2].chords.contains(1));
}

// A slur lists voice, first beat and last beat, both included. The toggle looks at the slurs of
// the cursor's voice: those covering the beat are removed, one ending just before it grows, and
// otherwise a new one begins.
TEST(ScoreEditorStructure, SlursGrowShrinkAndStayInTheirMeasure)
{
    struct Case {
        const char* what;
        QList<SolfaSlur> before;
        int beat;
        QList<SolfaSlur> after;
    };
    // Beats run from 0 to 3. On beat 3 there is no next beat in the measure, so the new slur is
    // {1, 3, 3}. In the last case beat 1 lies in both 0 to 1 and 1 to 2 of voice 1, so both go,
    // while voice 0 keeps its slur.
    const Case cases[] = {
        {"on a covered beat: removed", {{1, 1, 2}}, 2, {}},
        {"after its end: grown", {{1, 1, 2}}, 3, {{1, 1, 3}}},
        {"a fresh slur to the next beat", {}, 1, {{1, 1, 2}}},
        {"on the last beat: one beat", {}, 3, {{1, 3, 3}}},
        {"another voice's slur is left alone", {{0, 1, 2}}, 2, {{0, 1, 2}, {1, 2, 3}}},
        {"every covering slur goes", {{1, 0, 1}, {1, 1, 2}, {0, 0, 3}}, 1, {{0, 0, 3}}},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        // Puts the starting slurs in place through the editor, on the same measure that the toggle
        // then works on.
        f.editor->updateMeasure(0, 0, [&](SolfaMeasure& m) { m.slurs = c.before; });
        f.editor->toggleSlur(Cursor{0, 0, 1, c.beat, std::nullopt});
        EXPECT_EQ(f.doc().systems[0].measures[0].slurs, c.after) << c.what;
    }
}

TEST(ScoreEditorStructure, ScoreSettingsAreClampedAndGrouped)
{
    EditorFixture f;
    // Voices beyond the fourth are named S1 and S2 with octave 0; the lower pair, T and B, starts
    // one octave down.
    f.editor->setVoices(6);
    EXPECT_EQ(f.doc().voiceNames, (QStringList{"S", "A", "T", "B", "S1", "S2"}));
    EXPECT_EQ(f.doc().voiceOctaves, (QList<int>{0, 0, -1, -1, 0, 0}));
    // The octave is limited to 3, and that value must survive the changes of voice count below.
    f.editor->setVoiceOctave(1, 5);
    f.editor->setSystemVoices(1, 5);
    // Fewer voices cut the names and octaves, and also lower each system's own count that is now
    // too high: system 1 goes from 5 to 2.
    f.editor->setVoices(2);
    EXPECT_EQ(f.doc().voiceNames, (QStringList{"S", "A"}));
    EXPECT_EQ(f.doc().voiceOctaves, (QList<int>{0, 3}));
    EXPECT_EQ(f.doc().systems[1].voices, 2);
    EXPECT_EQ(f.doc().systems[2].voices, 2);
    f.editor->setSystemVoices(1, 2);
    EXPECT_FALSE(f.doc().systems[1].voices) << "the score's own count: no count of its own";
    // The voices that return get their default names and octaves, while voice 1, never removed,
    // keeps its octave of 3.
    f.editor->setVoices(4);
    EXPECT_EQ(f.doc().voiceNames, (QStringList{"S", "A", "T", "B"}));
    EXPECT_EQ(f.doc().voiceOctaves, (QList<int>{0, 3, -1, -1}));

    const int steps = f.editor->undoDepth();
    // A blank name falls back to V and the voice's number counted from one, so index 2 gives V3.
    f.editor->renameVoice(2, QStringLiteral("  "));
    EXPECT_EQ(f.doc().voiceNames[2], QStringLiteral("V3"));
    // One second is within the two-second limit, so the second rename joins the step of the first.
    f.advanceMicros(1'000'000);
    f.editor->renameVoice(2, QStringLiteral(" Ténor "));
    EXPECT_EQ(f.doc().voiceNames[2], QStringLiteral("Ténor"));
    f.editor->setMeta({QStringLiteral("Gloire"), {}, {}, {}, {}});
    // Fields left empty in the call are not changed, so the title set just before is still there.
    f.editor->setMeta({{}, QStringLiteral("Anonyme"), {}, {}, {}});
    EXPECT_EQ(f.doc().title, QStringLiteral("Gloire"));
    EXPECT_EQ(f.doc().author, QStringLiteral("Anonyme"));
    SolfaTypography typography;
    typography.notesSize = 14;
    f.editor->setTypography(typography);
    typography.lyricsSize = 12;
    f.editor->setTypography(typography);
    // Six calls of three kinds give three steps: calls of one kind merge, and a change of kind
    // begins a new step.
    EXPECT_EQ(f.editor->undoDepth(), steps + 3) << "renames, metadata and fonts each merge";

    // One above the limit is brought down to 12.
    f.editor->setTranspose(13);
    EXPECT_EQ(f.doc().transpose, 12);
    f.editor->setKey(QStringLiteral("Eb"));
    EXPECT_EQ(f.doc().key, QStringLiteral("Eb"));
    f.editor->setSharpSuffix(QStringLiteral("e"));
    EXPECT_EQ(f.doc().sharpSuffix, QStringLiteral("e"));
    // Measure 0 follows the time and shrinks to three beats, while measure 1, with a count of its
    // own, keeps two.
    f.editor->setTime(QStringLiteral("3/4"));
    EXPECT_EQ(f.doc().systems[0].measures[0].beats[0].size(), 3);
    EXPECT_EQ(f.doc().systems[0].measures[1].beats[0].size(), 2) << "its own count stays";
    f.editor->setMesPerSys(3, false);
    EXPECT_EQ(f.doc().mesPerSys, 3);
    EXPECT_EQ(f.doc().systems.size(), 3u);
    // Here the measures are also regrouped: nine at five to a system need two systems, and the
    // total of nine shows that none was lost.
    f.editor->setMesPerSys(5);
    EXPECT_EQ(f.doc().mesPerSys, 5);
    EXPECT_EQ(f.doc().systems.size(), 2u);
    EXPECT_EQ(f.doc().measureCount(), 9);
}

} // namespace
