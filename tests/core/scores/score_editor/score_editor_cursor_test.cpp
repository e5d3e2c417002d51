// Moving the cursor over the grid, the cell editor, writing cells and syllables, sounding beats, the range
// selection and the measure clipboard.
#include "tests/core/scores/score_editor/score_editor_fixture.h"

using namespace sorel;
using namespace sorel::test;

namespace {

using Cursor = SolfaCursor;
// A cursor without a verse stands on the note row of its voice; a verse is an index from 0.
constexpr std::nullopt_t noVerse = std::nullopt;

// The verse comes before the beat here, unlike in the initialisers: {0, 0, 0, 3, noVerse} gives
// 0/0/0/null/3.
std::string text(const std::optional<Cursor>& c)
{
    if (!c)
        return "aucun";
    return std::to_string(c->system) + "/" + std::to_string(c->measure) + "/" + std::to_string(c->voice) + "/"
        + (c->verse ? std::to_string(*c->verse) : "null") + "/" + std::to_string(c->beat);
}

// The hymn: system 0 has measures of 4, 2, 4 and 4 beats and two verses under voice 0; system 1 three measures,
// one verse under voices 0 and 2; system 2 two measures and three voices.
TEST(ScoreEditorCursor, MoveBeatCrossesMeasuresAndSystemsAndStopsAtTheEnds)
{
    struct Case {
        const char* what;
        Cursor from;
        int n;
        Cursor to;
    };
    // Four beats from beat 2 run through beat 3 and both beats of the short measure and land on
    // beat 0 of measure 2. A voice beyond the new system's count becomes its last one, so 3 turns
    // into 2, and a verse missing there turns into the note row.
    const Case cases[] = {
        {"last beat of a measure", {0, 0, 0, 3, noVerse}, 1, {0, 1, 0, 0, noVerse}},
        {"end of a system", {0, 3, 0, 3, noVerse}, 1, {1, 0, 0, 0, noVerse}},
        {"end of the score", {2, 1, 0, 3, noVerse}, 1, {2, 1, 0, 3, noVerse}},
        {"start of a system", {1, 0, 0, 0, noVerse}, -1, {0, 3, 0, 3, noVerse}},
        {"start of the score", {0, 0, 0, 0, noVerse}, -1, {0, 0, 0, 0, noVerse}},
        {"four over a two-beat measure", {0, 0, 0, 2, noVerse}, 4, {0, 2, 0, 0, noVerse}},
        {"three into a two-beat measure", {0, 0, 0, 2, noVerse}, 3, {0, 1, 0, 1, noVerse}},
        {"back over a two-beat measure", {0, 2, 0, 0, noVerse}, -3, {0, 0, 0, 3, noVerse}},
        {"verse 2 into a system of one verse", {0, 3, 0, 3, 1}, 1, {1, 0, 0, 0, noVerse}},
        {"verse 1 into a system of one verse", {0, 3, 0, 3, 0}, 1, {1, 0, 0, 0, 0}},
        {"a verse into a system without", {1, 2, 2, 3, 0}, 1, {2, 0, 2, 0, noVerse}},
        {"voice 4 into a system of three voices", {1, 2, 3, 3, noVerse}, 1, {2, 0, 2, 0, noVerse}},
        {"back from three voices to four", {2, 0, 2, 0, noVerse}, -1, {1, 2, 2, 3, noVerse}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps one move's cursor from affecting the next.
        EditorFixture f;
        f.editor->select(c.from);
        f.editor->moveBeat(c.n);
        EXPECT_EQ(text(f.state().cursor), text(c.to)) << c.what;
    }
}

TEST(ScoreEditorCursor, MoveRowWalksTheDisplayRowsIntoTheNeighbouringSystems)
{
    struct Case {
        const char* what;
        bool lyricsAbove;
        Cursor from;
        int n;
        Cursor to;
    };
    // In system 0 the rows run voice 0's notes, verse 0, verse 1, then voice 1; with lyricsAbove
    // the verses come before the notes. Crossing systems keeps measure and beat as far as the
    // target has them: measure 3 becomes 2 in a system of three measures, and beat 3 becomes 1 in
    // the two-beat measure.
    const Case cases[] = {
        {"note row to its first verse", false, {0, 0, 0, 1, noVerse}, 1, {0, 0, 0, 1, 0}},
        {"last verse to the next voice", false, {0, 0, 0, 1, 1}, 1, {0, 0, 1, 1, noVerse}},
        {"voice row back to the verse above", false, {0, 0, 1, 1, noVerse}, -1, {0, 0, 0, 1, 1}},
        {"last row to the next system, measure limited", false, {0, 3, 3, 3, noVerse}, 1, {1, 2, 0, 3, noVerse}},
        {"first row to the previous system, beat limited", false, {1, 1, 0, 3, noVerse}, -1, {0, 1, 3, 1, noVerse}},
        {"last row into a system of two measures", false, {1, 2, 3, 3, noVerse}, 1, {2, 1, 0, 3, noVerse}},
        {"last row of the score", false, {2, 1, 2, 0, noVerse}, 1, {2, 1, 2, 0, noVerse}},
        {"first row of the score", false, {0, 0, 0, 0, noVerse}, -1, {0, 0, 0, 0, noVerse}},
        {"lyrics above: note row up to the last verse", true, {0, 0, 0, 2, noVerse}, -1, {0, 0, 0, 2, 1}},
        {"lyrics above: the first verse is the first row", true, {0, 0, 0, 0, 0}, -1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        if (c.lyricsAbove)
            f.editor->edit([](SolfaDoc& doc) { doc.systems[0].lyricsAbove = true; });
        f.editor->select(c.from);
        f.editor->moveRow(c.n);
        EXPECT_EQ(text(f.state().cursor), text(c.to)) << c.what;
    }
}

TEST(ScoreEditorCursor, NavigationWithoutACursorDoesNothing)
{
    EditorFixture f;
    f.editor->moveBeat(1);
    f.editor->moveRow(1);
    f.editor->startEditing(QStringLiteral("d"));
    f.editor->clearCell();
    EXPECT_FALSE(f.state().cursor);
    EXPECT_FALSE(f.state().editing);
    // The calls must not even announce an unchanged state, or listeners would refresh for nothing.
    EXPECT_EQ(f.notifications, 0);
}

TEST(ScoreEditorCursor, SelectDecidesTheEditModeAndSoundsOnlyANewBeat)
{
    EditorFixture f;
    // The second argument asks for no editing; the note row selected next obeys it, a lyric row
    // does not.
    f.editor->select(Cursor{0, 0, 0, 0, 0}, false);
    EXPECT_TRUE(f.state().editing) << "a lyric row always edits";
    EXPECT_TRUE(f.player->tones.empty()) << "a lyric row is not sounded";
    f.editor->select(Cursor{0, 0, 0, 1, noVerse}, false);
    EXPECT_FALSE(f.state().editing);
    ASSERT_EQ(f.player->tones.size(), 1u);
    EXPECT_EQ(f.player->tones[0].seconds, 0.7);
    // The tone is the chord of the whole beat, with no voice in the call, which is why moving to
    // another voice of that beat adds nothing.
    EXPECT_EQ(f.player->tones[0].midi, SolfaTimeline::chordAt(f.doc(), 0, 0, 1));
    f.editor->select(Cursor{0, 0, 2, 1, noVerse});
    EXPECT_EQ(f.player->tones.size(), 1u) << "another voice of the same beat";
    f.editor->startEditing(QStringLiteral("m"));
    EXPECT_TRUE(f.state().editing);
    EXPECT_EQ(f.editor->takePendingText(), QStringLiteral("m"));
    // Taking the pending text empties it, so the typed character is handed over once.
    EXPECT_FALSE(f.state().pendingText);
    f.editor->select(Cursor{0, 0, 2, 2, noVerse});
    EXPECT_TRUE(f.state().editing) << "moving keeps the cell editor open";
    EXPECT_EQ(f.state().currentSystem, 0);
    f.editor->select(Cursor{1, 0, 0, 0, noVerse});
    EXPECT_EQ(f.state().currentSystem, 1);
    f.editor->select(std::nullopt);
    EXPECT_FALSE(f.state().editing);

    f.editor->setHearWhileEditing(false);
    // Counted here so that the next checks stand apart from the tones above. Each select that
    // follows goes to a new beat, so a silence comes from the switch or the playback and not from
    // an unchanged beat.
    const auto tones = f.player->tones.size();
    f.editor->select(Cursor{1, 1, 0, 0, noVerse});
    f.editor->setHearWhileEditing(true);
    f.player->playing = true;
    f.editor->select(Cursor{1, 1, 0, 1, noVerse});
    EXPECT_EQ(f.player->tones.size(), tones) << "switched off, then during playback";
    f.player->paused = true;
    f.editor->select(Cursor{1, 1, 0, 2, noVerse});
    EXPECT_EQ(f.player->tones.size(), tones + 1) << "paused playback lets the beat sound";
}

TEST(ScoreEditorCursor, SetTextWritesCellsAndSyllablesAndSoundsNotesOnly)
{
    EditorFixture f;
    const Cursor note{1, 1, 2, 3, noVerse};
    const Cursor syllable{1, 1, 2, 3, 0};
    f.editor->setText(note, QStringLiteral(" d .r "));
    f.editor->setText(syllable, QStringLiteral("A"));
    EXPECT_EQ(f.doc().systems[1].measures[1].beats[2][3], QStringLiteral(" d .r "));
    // Lyrics are indexed by voice, verse, measure and beat. A syllable is an undo step of its own
    // but makes no sound.
    EXPECT_EQ(f.doc().systems[1].lyrics.at(2)[0][1][3], QStringLiteral("A"));
    EXPECT_EQ(f.editor->undoDepth(), 2);
    EXPECT_EQ(f.player->tones.size(), 1u);
    for (const char* silent : {"-", "", "  "}) {
        f.editor->setText(note, QString::fromLatin1(silent));
    }
    EXPECT_EQ(f.player->tones.size(), 1u) << "ties and rests are not sounded";

    // Writing back the text already there must leave no undo step, no unsaved state and no
    // notification.
    EditorFixture same;
    same.editor->setText(note, same.editor->textAt(note));
    EXPECT_EQ(same.editor->undoDepth(), 0);
    EXPECT_FALSE(same.state().dirty);
    EXPECT_EQ(same.notifications, 0);
}

TEST(ScoreEditorCursor, PasteTakesTheNotesAndKeepsTheTargetsPlaceInTheScore)
{
    EditorFixture f;
    f.editor->pasteMeasure(0, 0);
    EXPECT_EQ(f.editor->undoDepth(), 0) << "nothing on the clipboard";
    // The source is made shorter and marked in several ways, to tell what a paste carries over
    // from what it leaves.
    f.editor->updateMeasure(1, 0, [](SolfaMeasure& m) {
        m.bc = 3;
        m.segno = QStringLiteral("S");
        m.fermatas = {1};
        m.chords[2] = QStringLiteral("Am");
    });
    f.editor->updateMeasure(0, 2, [](SolfaMeasure& m) {
        m.segno = QStringLiteral("S");
        m.volta = 1;
        m.barline = QStringLiteral("double");
        m.number = QStringLiteral("12");
    });
    f.editor->copyMeasure(1, 0);
    EXPECT_TRUE(f.state().hasClipboard);
    // Counted after the setup edits; the two pastes then add one undo step each.
    const int steps = f.editor->undoDepth();
    f.editor->pasteMeasure(0, 2);
    f.editor->pasteMeasure(0, 3);
    EXPECT_EQ(f.editor->undoDepth(), steps + 2);
    const SolfaMeasure& source = f.doc().systems[1].measures[0];
    const SolfaMeasure& target = f.doc().systems[0].measures[2];
    EXPECT_EQ(target.beats, source.beats);
    EXPECT_EQ(target.bc, 3);
    EXPECT_EQ(target.fermatas, QList<int>{1});
    EXPECT_EQ(target.chords.at(2), QStringLiteral("Am"));
    // The source's segno is not carried over and the target's own segno and volta go, whereas its
    // barline and number stay.
    EXPECT_FALSE(target.segno);
    EXPECT_FALSE(target.volta);
    EXPECT_EQ(target.barline, QStringLiteral("double"));
    EXPECT_EQ(target.number, QStringLiteral("12"));
    EXPECT_NE(target.id, f.doc().systems[0].measures[3].id) << "two pastes share nothing";
    // Each verse keeps its first three syllables.
    EXPECT_EQ(f.doc().systems[0].lyrics.at(0)[1][2], QStringList(3, QStringLiteral("re")));
}

TEST(ScoreEditorCursor, ARangeOfMeasuresIsCopiedCutAndPastedAcrossSystems)
{
    EditorFixture f;
    f.select(0, 3, 0, 1);
    f.editor->selectTo(Cursor{1, 0, 0, 2, noVerse});
    // The range is the first system and measure, then the last system and measure, both ends
    // included. The views split it by system: measures 3 to 3, then 0 to 0, and nothing for system
    // 2.
    ASSERT_EQ(f.editor->selection(), (SolfaMeasureRange{0, 3, 1, 0}));
    EXPECT_EQ(f.editor->systemView(0).selected, std::pair(3, 3));
    EXPECT_EQ(f.editor->systemView(1).selected, std::pair(0, 0));
    EXPECT_FALSE(f.editor->systemView(2).selected);
    // Copies are needed because the cut empties the cells; a QList shares its data until one side
    // is written, so these keep the old notes.
    const QList<QStringList> first = f.doc().systems[0].measures[3].beats;
    const QList<QStringList> second = f.doc().systems[1].measures[0].beats;
    f.editor->cutSelection();
    // Cutting across two systems is a single undo step. The measures stay in place with four empty
    // cells per voice.
    EXPECT_EQ(f.editor->undoDepth(), 1);
    for (const SolfaMeasure* m : {&f.doc().systems[0].measures[3], &f.doc().systems[1].measures[0]})
        for (const QStringList& row : m->beats)
            EXPECT_EQ(row, QStringList(4, QString()));
    // The paste starts at the last measure of system 1, so the second copied measure goes on into
    // system 2. That system has three voices, so the copy's fourth row is left out of the
    // comparison.
    f.editor->pasteMeasure(1, 2);
    EXPECT_EQ(f.doc().systems[1].measures[2].beats, first);
    EXPECT_EQ(f.doc().systems[2].measures[0].beats.mid(0, 3), second.mid(0, 3)) << "the next system's voices";
    f.select(2, 1, 0, 0);
    EXPECT_FALSE(f.editor->selection()) << "a plain selection ends the range";
}

} // namespace
