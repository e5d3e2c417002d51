// Thousands of random operations on the hymn: the cursor always fits the document, the document always reads
// back from its JSON unchanged, and undoing every step gives back the document the steps started from.
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_marks.h"

#include <random>

using namespace sorel;
using namespace sorel::test;

namespace {

// Tells whether a cursor points at something that exists. The order matters: each index is checked
// before it is used to reach the next level. Voices are counted for the system and beats for the
// measure, since either may have a count of its own.
bool fits(const SolfaDoc& doc, const SolfaCursor& c)
{
    if (c.system < 0 || c.system >= int(doc.systems.size()))
        return false;
    const SolfaSystem& system = doc.systems[std::size_t(c.system)];
    if (c.measure < 0 || c.measure >= int(system.measures.size()))
        return false;
    if (c.voice < 0 || c.voice >= system.voiceCount(doc.voiceCount()))
        return false;
    if (c.beat < 0 || c.beat >= system.measures[std::size_t(c.measure)].beatCount(beatsOfTime(doc.time)))
        return false;
    if (!c.verse)
        return true;
    // A verse needs an entry for its voice; a voice without lyrics has no entry, so any verse
    // number fails there.
    const auto lyrics = system.lyrics.find(c.voice);
    return lyrics != system.lyrics.end() && *c.verse >= 0 && *c.verse < lyrics->second.size();
}

// Draws from one engine with a given seed, so a failing run can be repeated with the same standard
// library. Adding, removing or reordering a draw changes every operation that follows it.
class Random {
public:
    explicit Random(unsigned seed)
        : engine_(seed)
    {
    }
    // Zero is returned for n of 1 or less without a draw, which also avoids the invalid range from
    // 0 to -1. An empty list therefore gives index 0 too, so callers must pass the size of a list
    // that has elements.
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    // Both ends are included.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

    // Any existing cell or syllable.
    SolfaCursor cell(const SolfaDoc& doc, const ScoreEditorController& editor)
    {
        const int s = below(int(doc.systems.size()));
        const SolfaSystem& system = doc.systems[std::size_t(s)];
        const int m = below(int(system.measures.size()));
        // Rows cover notes and lyrics alike: a row with a verse gives a syllable, one without
        // gives a note cell.
        const QList<SolfaRow> rows = editor.rowsOf(s);
        const SolfaRow row = rows.at(below(int(rows.size())));
        return {s, m, row.voice, below(system.measures[std::size_t(m)].beatCount(beatsOfTime(doc.time))), row.verse};
    }

private:
    std::mt19937 engine_;
};

TEST(ScoreEditorProperty, RandomOperationsKeepTheCursorAndTheDocumentSound)
{
    Random random(20261217);
    // The sizes of these three lists, 7, 6 and 4, are repeated as plain numbers in the draws below
    // and must change with them.
    const QString texts[] = {QStringLiteral("d"), QStringLiteral("r.m"), QStringLiteral("-"), QString(),
                             QStringLiteral("s,.,l"), QStringLiteral("Gloi"), QStringLiteral("fi")};
    const QString codes[] = {QStringLiteral("mf"), QStringLiteral("p"), QStringLiteral("accent"),
                             QStringLiteral("fermata"), QStringLiteral("allegro"), QStringLiteral("rit")};
    const QString times[] = {QStringLiteral("4/4"), QStringLiteral("3/4"), QStringLiteral("6/8"),
                             QStringLiteral("2/2")};
    std::shared_ptr<SolfaDoc> start = hymn();
    int operations = 0;
    // Rounds shorter than the history, so that undoing every step of a round reaches the round's start.
    for (int round = 0; round < 10; ++round) {
        // Each round gets its own editor with an empty history, on a copy of the document the
        // previous round ended with, so the shapes grow stranger from round to round.
        EditorFixture f(start->copy());
        ScoreEditorController& e = *f.editor;
        const Json first = f.docJson();
        for (int i = 0; i < 200; ++i, ++operations) {
            // Fetched again on each turn, because undo and redo replace the document and would
            // leave an older reference dangling.
            SolfaDoc& doc = f.doc();
            const SolfaCursor at = random.cell(doc, e);
            const int s = at.system;
            const int m = at.measure;
            const int op = random.below(24);
            switch (op) {
            case 0: case 1: case 2: e.setText(at, texts[random.below(7)]); break;
            case 3: e.select(at, random.below(2) == 0); break;
            case 4: e.moveBeat(random.between(-6, 6)); break;
            case 5: e.moveRow(random.below(2) ? 1 : -1); break;
            case 6: e.addMeasure(s, random.below(2) ? std::optional(m) : std::nullopt); break;
            case 7: e.deleteMeasure(s, m); break;
            case 8: e.duplicateMeasure(s, m); break;
            case 9: e.addSystem(random.below(2) ? std::optional(s) : std::nullopt); break;
            case 10: e.deleteSystem(s); break;
            case 11: e.moveSystem(s, random.below(2) ? 1 : -1); break;
            case 12: e.addVerse(s, at.voice); break;
            case 13: e.removeVerse(s, at.voice, random.below(3)); break;
            case 14: e.setMeasureBeats(s, m, random.between(0, 13)); break;
            // The range goes one past each end of the 1 to 12 beats a measure may have, so the
            // clamping is exercised as well.
            case 15: e.toggleMark(at, codes[random.below(6)], random.below(2) == 0); break;
            case 16: e.toggleSlur(at.copyWith(at.voice, std::nullopt)); break;
            // The verse is removed from the cursor, as slurs join notes.
            case 17: e.setVoices(random.between(1, 6)); break;
            case 18: e.setSystemVoices(s, random.below(3) ? std::optional(random.between(1, 6)) : std::nullopt); break;
            // One time in three the system loses its own count and follows the score.
            case 19: e.setTime(times[random.below(4)]); break;
            case 20: e.setTempo(random.between(20, 260)); break;
            case 21: random.below(2) ? e.undo() : e.redo(); break;
            case 22: e.copyMeasure(s, m); e.pasteMeasure(random.cell(f.doc(), e).system, 0); break;
            // The paste target is drawn from the document as it stands after the copy.
            case 23: e.selectTo(at); e.cutSelection(); break;
            }
            // Up to three seconds pass, so writes fall on both sides of the two-second merging
            // limit and the 700 ms autosave may or may not run in between.
            f.advanceMicros(random.between(0, 3'000'000));
            if (const std::optional<SolfaCursor> cursor = f.state().cursor)
                ASSERT_TRUE(fits(f.doc(), *cursor)) << "operation " << operations << " (" << op << ")";
            else
                ASSERT_FALSE(f.state().editing) << "operation " << operations << " (" << op << ")";
            ASSERT_LT(f.state().currentSystem, int(f.doc().systems.size())) << operations;
            const Json written = f.docJson();
            ASSERT_EQ(SolfaDoc::fromJson(written)->toJson(), written) << "operation " << operations << " (" << op << ")";
        }
        const Json last = f.docJson();
        const int tempo = f.doc().tempo;
        const int steps = e.undoDepth();
        while (e.state().canUndo)
            e.undo();
        // Undo leaves the tempo alone, so the first document is expected back with the latest
        // tempo in it.
        Json expected = first;
        expected["tempo"] = tempo;
        ASSERT_EQ(f.docJson(), expected) << "round " << round;
        // Redoes exactly the steps just undone. Running until nothing is left could go too far,
        // since a round that ended on an undo already had later steps waiting.
        for (int i = 0; i < steps; ++i)
            e.redo();
        ASSERT_EQ(f.docJson(), last) << "round " << round;
        start = f.doc().copy();
    }
    EXPECT_EQ(operations, 2000);
}

} // namespace
