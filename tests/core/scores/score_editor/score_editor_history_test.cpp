// The one door of every change: undo steps and their merging, the bounded history, undo and redo, autosave and its
// failures, the tempo outside the history, disposal, and the revisions that decide what is redrawn.
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include "core/models/solfa/solfa_layout.h"

#include <QDir>
#include <QFile>

using namespace sorel;
using namespace sorel::test;

namespace {

const SolfaCursor cell{0, 0, 1, 2, std::nullopt};

// A file in place of the score folder makes every write fail, whoever runs the test (permissions do not stop
// the super-user); then the folder comes back.
void blockFolder(const QString& folder)
{
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "pas un dossier");
}
void unblockFolder(const QString& folder)
{
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
}

TEST(ScoreEditorHistory, WritesToOneCellMergeWithinTwoSecondsOfEachOther)
{
    struct Case {
        std::int64_t gapMicros;
        int steps;
    };
    for (const Case c : {Case{2'000'000, 1}, Case{2'000'001, 2}}) {
        EditorFixture f;
        const QString before = f.editor->textAt(cell);
        f.editor->setText(cell, QStringLiteral("d"));
        f.advanceMicros(c.gapMicros);
        f.editor->setText(cell, QStringLiteral("d.r"));
        EXPECT_EQ(f.editor->undoDepth(), c.steps) << c.gapMicros;
        f.editor->undo();
        EXPECT_EQ(f.editor->textAt(cell), c.steps == 1 ? before : QStringLiteral("d")) << c.gapMicros;
    }
}

TEST(ScoreEditorHistory, TypingMergesWhileEachWriteFollowsTheLastWithinTwoSeconds)
{
    EditorFixture f;
    const SolfaCursor other{0, 0, 1, 3, std::nullopt};
    for (const char* text : {"d", "d.", "d.r", "d.rm"}) {
        f.editor->setText(cell, QString::fromLatin1(text));
        f.advanceMicros(1'500'000);
    }
    EXPECT_EQ(f.editor->undoDepth(), 1);
    // Another cell, and a selection in between, each begin a step.
    f.editor->setText(other, QStringLiteral("s"));
    EXPECT_EQ(f.editor->undoDepth(), 2);
    f.select(0, 0, 1, 3);
    f.editor->setText(other, QStringLiteral("s.l"));
    EXPECT_EQ(f.editor->undoDepth(), 3);
}

TEST(ScoreEditorHistory, KeepsTwoHundredStepsAndAnEditAfterUndoEmptiesRedo)
{
    EditorFixture f;
    EXPECT_FALSE(f.state().canUndo);
    std::vector<Json> states{f.docJson()};
    for (int i = 0; i < 201; ++i) {
        f.editor->edit([i](SolfaDoc& doc) { doc.title = QString::number(i); });
        states.push_back(f.docJson());
    }
    EXPECT_EQ(f.editor->undoDepth(), 200);
    int undone = 0;
    while (f.state().canUndo) {
        f.editor->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    // The state before the first edit is gone; the one after it is the oldest left.
    EXPECT_EQ(f.docJson(), states[1]);
    EXPECT_EQ(f.editor->redoDepth(), 200);
    f.editor->redo();
    EXPECT_EQ(f.docJson(), states[2]);
    f.editor->edit([](SolfaDoc& doc) { doc.author = QStringLiteral("Anonyme"); });
    EXPECT_FALSE(f.state().canRedo);
    EXPECT_EQ(f.editor->redoDepth(), 0);
}

TEST(ScoreEditorHistory, UndoThenRedoGivesTheDocumentBackWithoutCursorNorCellEditor)
{
    EditorFixture f;
    f.editor->addMeasure(1);
    f.select(0, 0, 0, 1, 1);
    ASSERT_TRUE(f.state().editing);
    f.editor->setText(*f.state().cursor, QStringLiteral("ma"));
    const Json edited = f.docJson();
    f.editor->startEditing(QStringLiteral("x"));
    f.editor->undo();
    EXPECT_FALSE(f.state().cursor);
    EXPECT_FALSE(f.state().editing);
    EXPECT_FALSE(f.state().pendingText);
    EXPECT_NE(f.docJson(), edited);
    f.select(0, 0, 0, 0, 0);
    f.editor->redo();
    EXPECT_EQ(f.docJson(), edited);
    EXPECT_FALSE(f.state().cursor);
    EXPECT_FALSE(f.state().editing);
    // Undo replaced the document: the entry holds the new one.
    EXPECT_EQ(f.entry->doc.get(), &f.doc());
}

TEST(ScoreEditorHistory, AutosavesOnce700MsAfterTheLastEditOfABurst)
{
    EditorFixture f;
    f.editor->save();
    EXPECT_EQ(f.savedCalls, 0);
    EXPECT_EQ(f.notifications, 0);
    for (int i = 0; i < 5; ++i) {
        f.editor->setText(cell, QString(QChar(u"drmfs"[i])));
        f.advanceMs(100);
    }
    EXPECT_TRUE(f.state().dirty);
    f.advanceMs(599);
    EXPECT_EQ(f.savedCalls, 0);
    f.advanceMs(1);
    EXPECT_EQ(f.savedCalls, 1);
    EXPECT_FALSE(f.state().dirty);
    EXPECT_EQ(f.entry->version, 2);
    const int before = f.notifications;
    f.editor->save();
    f.advanceMs(5000);
    EXPECT_EQ(f.savedCalls, 1);
    EXPECT_EQ(f.notifications, before);
}

// The score folder is broken while an edit is autosaved, then mended: the write failed and is still pending.
void failOneSave(EditorFixture& f)
{
    const QString folder = f.store->folder();
    blockFolder(folder);
    f.editor->setText(cell, QStringLiteral("t"));
    f.advanceMs(700);
    ASSERT_EQ(f.savedCalls, 1);
    ASSERT_TRUE(processEventsUntil([&] { return f.state().saveFailed.has_value(); }));
    // The store's own reason, for the indicator's tooltip.
    EXPECT_FALSE(f.state().saveFailed->isEmpty());
    EXPECT_NE(*f.state().saveFailed, ScoreEditorController::saveFailedText);
    EXPECT_TRUE(f.state().dirty);
    unblockFolder(folder);
}

TEST(ScoreEditorHistory, AFailedWriteStaysPendingAndTheNextChangeSavesIt)
{
    EditorFixture f;
    ASSERT_NO_FATAL_FAILURE(failOneSave(f));
    f.advanceMs(5000);
    EXPECT_EQ(f.savedCalls, 1) << "no retry before the next change";
    f.editor->setText(cell, QStringLiteral("t.d"));
    f.advanceMs(700);
    EXPECT_EQ(f.savedCalls, 2);
    ASSERT_TRUE(processEventsUntil([&] { return !f.state().saveFailed; }));
    EXPECT_FALSE(f.state().dirty);
    // The failed write may itself land once the folder is back, before this change's write does.
    const QString path = QDir(f.store->folder()).filePath(f.entry->id + QStringLiteral(".json"));
    EXPECT_TRUE(processEventsUntil([&] {
        const QByteArray bytes = readFile(path);
        return !bytes.isEmpty() && json::parse(bytes)["doc"] == f.docJson();
    }));
}

TEST(ScoreEditorHistory, DisposeRetriesAWriteThatFailed)
{
    EditorFixture f;
    ASSERT_NO_FATAL_FAILURE(failOneSave(f));
    f.editor->dispose();
    EXPECT_EQ(f.savedCalls, 2);
    EXPECT_TRUE(processEventsUntil([&] { return f.scores->failedIds().isEmpty(); }));
}

TEST(ScoreEditorHistory, UndoKeepsTheTempoTheUserLastSet)
{
    EditorFixture f;
    f.editor->setText(cell, QStringLiteral("f"));
    const int steps = f.editor->undoDepth();
    const int sheet = f.state().sheetRevision;
    const auto systems = f.state().systemRevisions;
    const int revision = f.state().revision;
    f.editor->setTempo(300);
    EXPECT_EQ(f.doc().tempo, 240);
    EXPECT_EQ(f.editor->undoDepth(), steps);
    EXPECT_EQ(f.state().revision, revision + 1);
    EXPECT_EQ(f.state().sheetRevision, sheet);
    EXPECT_EQ(f.state().systemRevisions, systems);
    EXPECT_TRUE(f.state().dirty);
    f.editor->undo();
    EXPECT_EQ(f.doc().tempo, 240);
    EXPECT_NE(f.editor->textAt(cell), QStringLiteral("f"));
    f.editor->redo();
    EXPECT_EQ(f.doc().tempo, 240);
    EXPECT_EQ(f.editor->textAt(cell), QStringLiteral("f"));
    f.advanceMs(700);
    EXPECT_EQ(f.savedCalls, 1);
}

TEST(ScoreEditorHistory, DisposeSavesAPendingChangeOnceAndReleasesThePlayer)
{
    EditorFixture f;
    f.editor->setText(cell, QStringLiteral("l"));
    f.advanceMs(100);
    f.editor->dispose();
    EXPECT_EQ(f.savedCalls, 1);
    EXPECT_GE(f.player->stops, 1);
    EXPECT_TRUE(f.player->disposed);
    EXPECT_FALSE(f.timerClock->due >= 0);
    f.editor->dispose();
    f.advanceMs(1000);
    EXPECT_EQ(f.savedCalls, 1);
}

TEST(ScoreEditorHistory, AKeystrokeRelaysOnlyItsSystem)
{
    EditorFixture f;
    const SolfaSystemView typed = f.editor->systemView(0);
    const SolfaSystemView other = f.editor->systemView(1);
    const int sheet = f.state().sheetRevision;
    // As wide as what it replaces ("t,.d"), so the typical width need stays.
    f.editor->setText(cell, QStringLiteral("d'.r"));
    EXPECT_EQ(f.state().sheetRevision, sheet);
    EXPECT_EQ(f.editor->systemView(1), other);
    const SolfaSystemView after = f.editor->systemView(0);
    EXPECT_NE(after, typed);
    EXPECT_EQ(after.cells.at(3).at(0).at(2), QStringLiteral("d'.r"));
    // A structure change relays every system.
    f.editor->addMeasure(2);
    EXPECT_NE(f.editor->systemView(1), other);
    EXPECT_EQ(f.editor->measureLabels(), f.doc().measureLabels());
    EXPECT_DOUBLE_EQ(f.editor->typicalSystemNeed(), solfaTypicalSystemNeed(f.doc()));
}

TEST(ScoreEditorHistory, MovingTheCursorRebuildsTheSystemsItLeavesAndEnters)
{
    EditorFixture f;
    f.select(0, 0, 0, 0);
    const SolfaSystemView views[] = {f.editor->systemView(0), f.editor->systemView(1), f.editor->systemView(2)};
    f.select(1, 0, 0, 0);
    EXPECT_NE(f.editor->systemView(0), views[0]);
    EXPECT_NE(f.editor->systemView(1), views[1]);
    EXPECT_EQ(f.editor->systemView(2), views[2]);
}

} // namespace
