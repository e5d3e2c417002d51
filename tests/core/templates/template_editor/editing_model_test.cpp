// The editing model over real stores: history, gestures, the save throttle, switching templates, edits of
// several chosen elements, and what leaving the editor or the program writes.
#include "tests/core/templates/template_editor/editor_fixture.h"

#include "core/controllers/templates/edit_chosen.h"

#include "core/services/projection/store_writes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::EditorFixture;

namespace {

// The template must hold at least one element: front() on an empty list is undefined.
double firstX(const SlideTemplate& t)
{
    return t.elements.front().rect.x();
}

// Reads the controller's state in memory, not the file. The result refers into that state, so
// callers use or copy it at once. A missing A throws, which fails the test instead of comparing
// against nothing.
const SlideTemplate& storedA(const ScreensController& screens)
{
    for (const SlideTemplate& t : screens.state().templates)
        if (t.id == QLatin1String("A"))
            return t;
    throw std::logic_error("A is not stored");
}

} // namespace

TEST(EditingModel, TheHistoryKeepsAHundredStepsAndRedoIsEmptiedByANewCommit)
{
    EditorFixture f;
    auto editor = f.editor();
    // A copy, because the working copy moves on with each commit below.
    const SlideTemplate opened = *editor->workingCopy();
    editor->setSelected(QStringLiteral("A-1"));
    std::vector<SlideTemplate> after; // the template after each commit
    for (int i = 0; i < 101; ++i) {
        editor->moveChosen(QPointF(1, 0));
        after.push_back(*editor->workingCopy());
    }
    // A-1 starts at x = 100, so the 101 commits take it to 201. The 101st pushes out the oldest
    // snapshot, the one at 100, and the count stays at 100.
    EXPECT_EQ(editor->undoCount(), 100u);
    // A hundred undos therefore go from 201 back to 101, which is after.front(), and not to the
    // opened template.
    for (int i = 0; i < 100; ++i)
        editor->undoRedo(true);
    EXPECT_EQ(*editor->workingCopy(), after.front()) << "the first change can no longer be undone";
    EXPECT_NE(*editor->workingCopy(), opened);
    editor->undoRedo(true);
    EXPECT_EQ(*editor->workingCopy(), after.front()) << "an undo with nothing left changes nothing";

    editor->undoRedo(false);
    EXPECT_EQ(*editor->workingCopy(), after[1]);
    editor->undoRedo(true);
    EXPECT_EQ(*editor->workingCopy(), after.front());
    EXPECT_EQ(editor->redoCount(), 100u);
    // Nothing is left to undo here and 100 steps wait to be redone. The new commit drops those 100
    // and becomes the single undo step.
    editor->moveChosen(QPointF(0, 5));
    EXPECT_EQ(editor->redoCount(), 0u);
    EXPECT_EQ(editor->undoCount(), 1u);
}

TEST(EditingModel, UndoKeepsASelectionWhoseElementIsGone)
{
    EditorFixture f;
    auto editor = f.editor();
    editor->insert(ElementType::ellipse);
    // insert() leaves the new element selected, so its id is read from the selection. It is copied
    // because the undo below removes the element.
    const QString added = *editor->selected();
    editor->undoRedo(true);
    // The id stays selected with no element behind it, so a caller has to test element() for null
    // even when selected() has a value.
    EXPECT_EQ(editor->selected(), added);
    EXPECT_EQ(editor->element(), nullptr);
    EXPECT_TRUE(editor->chosen().empty());
    // The undo brought the count back to 0, so the single step counted next comes from this move
    // alone.
    editor->moveChosen(QPointF(3, 3));
    EXPECT_EQ(editor->undoCount(), 1u) << "a move of nothing is still one committed step";
}

TEST(EditingModel, ADragIsOneStepKeptFromBeforeThePressAndStoredOnce)
{
    EditorFixture f;
    // Declared before the editor, which stores what it holds as it goes.
    int stores = 0;
    QObject::connect(f.screens.get(), &ScreensController::stateChanged, [&] { ++stores; });
    auto editor = f.editor();
    editor->setSelected(QStringLiteral("A-2"));
    editor->setOthers({QStringLiteral("A-3")});
    const SlideTemplate beforePress = *editor->workingCopy();

    editor->beginGesture();
    for (int i = 0; i < 60; ++i) {
        // The false makes this an update: the working copy moves, but no step is recorded and no
        // save is started.
        editor->moveChosen(QPointF(2, 1), false);
        // The loop lasts 60 × 16 = 960 ms, well past the save delay, so a save timer started by an
        // update would have run before the check on stores.
        f.advance(16);
        editor->beginGesture(); // a second start inside the gesture keeps the first snapshot
    }
    EXPECT_EQ(editor->undoCount(), 0u);
    EXPECT_EQ(stores, 0) << "updates are neither history nor saves";
    // Ending the gesture makes the one commit. Nothing was stored before it, so the save throttle
    // lets it through at once, without the clock moving.
    editor->endGesture();

    EXPECT_EQ(editor->undoCount(), 1u);
    EXPECT_EQ(stores, 1);
    // A-2 starts at (200, 100): 200 + 60 × 2 = 320 and 100 + 60 × 1 = 160.
    EXPECT_EQ(editor->byId(QStringLiteral("A-2"))->rect.topLeft(), QPointF(320, 160));
    EXPECT_EQ(editor->byId(QStringLiteral("A-1"))->rect, beforePress.elements[0].rect);
    // If the repeated beginGesture() calls had replaced the snapshot, the last would have been
    // taken after the final move, and this undo would change nothing.
    editor->undoRedo(true);
    EXPECT_EQ(*editor->workingCopy(), beforePress);
}

// When each change reaches the store, for changes made at the given times and nothing after them.
TEST(EditingModel, SavesTheFirstChangeAtOnceThenAtMostEvery250MsAndTheLast300MsAfterIt)
{
    struct Case {
        const char* name;
        std::vector<int> edits;
        // Expected store times in ms, on the same clock as the edits.
        std::vector<int> stores;
    };
    // In the burst, the change at 0 is stored at once and those at 100 and 200 wait. The one at
    // 300 comes more than 250 ms after the last store, so it goes through directly. The change at
    // 400 would be due at 700, but the one at 500 restarts the wait: 500 + 300 = 800. With two
    // edits, the second is due at 100 + 300 = 400.
    const Case cases[] = {
        {"two edits 100 ms apart", {0, 100}, {0, 400}},
        {"changes more than 300 ms apart", {0, 400, 1000}, {0, 400, 1000}},
        {"a burst every 100 ms", {0, 100, 200, 300, 400, 500}, {0, 300, 800}},
        {"one change", {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        std::vector<int> storedAt;
        std::vector<double> storedX;
        QObject::connect(f.screens.get(), &ScreensController::stateChanged, [&] {
            storedAt.push_back(f.now());
            storedX.push_back(firstX(storedA(*f.screens)));
        });
        auto editor = f.editor();
        editor->setSelected(QStringLiteral("A-1"));
        for (const int at : c.edits) {
            // Edit times are absolute and advance() takes a distance, so each list must be in
            // ascending order.
            f.advance(at - f.now());
            editor->moveChosen(QPointF(1, 0));
        }
        // Long enough for the last wait to end, and for a surplus store to show up in the list.
        f.advance(2000);
        EXPECT_EQ(storedAt, c.stores);
        // back() below needs at least one entry, so the test stops here when nothing was stored.
        ASSERT_FALSE(storedX.empty());
        EXPECT_EQ(storedX.back(), firstX(*editor->workingCopy())) << "the last change is the one stored";
    }
}

TEST(EditingModel, SavingTheTemplateWhoseChangeIsPendingStoresItOnceAndNoOlderCopyAfter)
{
    EditorFixture f;
    std::vector<QString> storedNames;
    auto editor = f.editor();
    editor->setSelected(QStringLiteral("A-1"));
    editor->moveChosen(QPointF(1, 0));
    f.advance(100);
    editor->moveChosen(QPointF(1, 0)); // pending
    // Connected after the first move was stored, so the list holds only what is stored from the
    // explicit save on.
    QObject::connect(f.screens.get(), &ScreensController::stateChanged,
                     [&] { storedNames.push_back(storedA(*f.screens).name); });
    editor->save(editor->workingCopy()->copyWith({}, QStringLiteral("Renommé")));
    // The pending change was due at 100 + 300 = 400 ms. Going past that time shows that the
    // explicit save cancelled it: a timer still running would add a second entry.
    f.advance(1000);
    EXPECT_EQ(storedNames, std::vector<QString>{QStringLiteral("Renommé")});
}

TEST(EditingModel, ATemplateLeftWithinItsSaveDelayReopensWithItsPendingChange)
{
    EditorFixture f;
    auto editor = f.editor();
    editor->setSelected(QStringLiteral("A-1"));
    editor->moveChosen(QPointF(5, 0)); // stored at once
    f.advance(100);
    editor->moveChosen(QPointF(5, 0)); // waits for the timer
    const SlideTemplate latest = *editor->workingCopy();
    // Checks the setup: the store still has x = 105 while the working copy is at 110. Were they
    // equal, the reopening below would prove nothing.
    ASSERT_NE(storedA(*f.screens), latest);

    editor->open(QStringLiteral("B"));
    ASSERT_EQ(editor->current()->id, QStringLiteral("B"));
    // The clock reaches 150 ms, still before the pending change's due time of 400.
    f.advance(50);
    editor->open(QStringLiteral("A"));
    const SlideTemplate* reopened = editor->current();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(*reopened, latest);
    // Reopening keeps the content but starts afresh otherwise, with an empty history and no
    // selection.
    EXPECT_EQ(editor->undoCount(), 0u);
    EXPECT_FALSE(editor->selected().has_value());
    // Past every delay, the store must hold the latest content, with no older copy written over
    // it.
    f.advance(1000);
    EXPECT_EQ(storedA(*f.screens), latest);
}

TEST(EditingModel, TypingInPlaceEndsAsAStepOfItsOwnTemplateWhenAnotherOpens)
{
    EditorFixture f;
    auto editor = f.editor();
    editor->setSelected(QStringLiteral("A-1"));
    editor->beginTextEditing();
    // The element is edited as a copy and handed back, since changes go through the editor.
    TemplateElement typed = *editor->element();
    typed.text = QStringLiteral("Bienvenue");
    editor->editElement(typed, false);
    editor->open(QStringLiteral("B"));
    ASSERT_EQ(editor->current()->id, QStringLiteral("B"));
    EXPECT_FALSE(editor->editingText());
    EXPECT_EQ(editor->undoCount(), 0u);
    // The clock has not moved since the typing, so it was opening B that committed and stored the
    // text in A.
    EXPECT_EQ(storedA(*f.screens).elements[0].text, QStringLiteral("Bienvenue"));
    editor->setSelected(QStringLiteral("B-1"));
    editor->moveChosen(QPointF(1, 0));
    editor->undoRedo(true);
    EXPECT_EQ(editor->workingCopy()->id, QStringLiteral("B")) << "no step of A is left in B's history";
}

TEST(EditingModel, AnUnknownIdOpensTheFirstOfTheShownFolderElseTheFirst)
{
    EditorFixture f;
    SlideTemplate inFolder = test::templateOf(QStringLiteral("C"));
    inFolder.folder = QStringLiteral("Culte");
    f.announcements->save(inFolder);
    // Left unopened on purpose: editor() calls current() without a folder, which would settle on
    // the first template before the folder is given.
    auto editor = f.unopenedEditor(true, QStringLiteral("disparue"));
    EXPECT_EQ(editor->current(QStringLiteral("Culte"))->id, QStringLiteral("C"));
    auto other = f.editor(true, QStringLiteral("disparue"));
    EXPECT_EQ(other->current()->id, QStringLiteral("N"));
}

TEST(EditingModel, AChangeOnThePrimaryReachesTheOtherChosenElementsWhichKeepTheirOwnDifferences)
{
    EditorFixture f;
    auto editor = f.editor();
    const std::pair<const char*, double> radii[] = {{"A-1", 5}, {"A-2", 10}, {"A-3", 20}};
    editor->edit([&](const SlideTemplate& t) {
        SlideTemplate changed = t;
        for (std::size_t i = 0; i < 3; ++i) {
            changed.elements[i].radius = radii[i].second;
            // Gives each element its own fill, 0xFF000000 to 0xFF000002, so the shared fill
            // checked later can only come from editChosen().
            changed.elements[i].fill = 0xFF000000 + json::Argb(i);
        }
        // A fourth element, X-1, is never chosen and must come through unchanged.
        changed.elements.push_back(test::templateOf(QStringLiteral("X"), 1).elements[0]);
        return changed;
    });
    const TemplateElement untouched = editor->workingCopy()->elements[3];
    // The primary is the middle element, so the change has to reach one element before it and one
    // after it.
    editor->setSelected(QStringLiteral("A-2"));
    editor->setOthers({QStringLiteral("A-1"), QStringLiteral("A-3")});
    // Counted after the setup edit, which is a step itself.
    const std::size_t steps = editor->undoCount();

    TemplateElement primary = *editor->element();
    // Only the fill differs from the primary's former state, so only the fill is carried over; the
    // radii stay 5, 10 and 20.
    primary.fill = 0xFFE2B657;
    editor->editChosen(primary);

    for (const auto& [id, radius] : radii) {
        const TemplateElement* e = editor->byId(QString::fromLatin1(id));
        EXPECT_EQ(e->fill, 0xFFE2B657u) << id;
        EXPECT_EQ(e->radius, radius) << id;
    }
    EXPECT_EQ(editor->workingCopy()->elements[3], untouched);
    EXPECT_EQ(editor->undoCount(), steps + 1);
}

TEST(EditChosen, CarriesOnlyWhatChangedAndKeepsTheOrder)
{
    std::vector<TemplateElement> elements = test::templateOf(QStringLiteral("A")).elements;
    elements[0].strokeWidth = 4;
    elements[2].strokeWidth = 9;
    TemplateElement changed = elements[1];
    changed.rect.moveLeft(700);
    // The last two arguments are the primary after and before the change; what differs between
    // them is what the other chosen elements receive.
    const std::vector<TemplateElement> result =
        editChosen(elements, {QStringLiteral("A-1"), QStringLiteral("A-2")}, changed, elements[1]);
    ASSERT_EQ(result.size(), 3u);
    // The new value is copied, not the shift: A-2 went from 200 to 700, and A-1 lands on 700 too,
    // not on 100 + 500 = 600.
    EXPECT_EQ(result[0].rect.x(), 700);
    EXPECT_EQ(result[0].strokeWidth, 4);
    EXPECT_EQ(result[1], changed);
    EXPECT_EQ(result[2], elements[2]) << "not chosen";
}

// Quitting, a profile switch or leaving the page, in the middle of a save delay or of typing on the canvas: the
// change reaches the file at once, while the stores are still there and no timer runs again.
TEST(EditingModel, EditsInFlightReachTheStoredFileWhenTheEditorIsLeft)
{
    enum class Leave { settleAll, destroy };
    enum class Edit { pending, typingInPlace, dragging };
    struct Case {
        const char* name;
        bool announcement;
        Edit edit;
        Leave leave;
    };
    const Case cases[] = {
        {"a pending change at quit", false, Edit::pending, Leave::settleAll},
        {"typing in place at quit", false, Edit::typingInPlace, Leave::settleAll},
        {"a drag at quit", false, Edit::dragging, Leave::settleAll},
        {"a pending change when the page goes", false, Edit::pending, Leave::destroy},
        {"typing in place when the page goes", false, Edit::typingInPlace, Leave::destroy},
        {"an announcement typed in place at quit", true, Edit::typingInPlace, Leave::settleAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        const QString id = c.announcement ? QStringLiteral("N") : QStringLiteral("A");
        auto editor = f.editor(c.announcement, id);
        editor->setSelected(id + QStringLiteral("-1"));
        editor->moveChosen(QPointF(1, 0)); // stored at once
        // Only 100 ms after a store, the next commit falls inside the 250 ms limit and has to wait
        // for the timer.
        f.advance(100);
        TemplateElement typed = *editor->element();
        typed.text = QStringLiteral("Bienvenue");
        switch (c.edit) {
        // Committed by default, so it is already a step and only its save is outstanding. The
        // other two cases leave an update that is not yet committed.
        case Edit::pending: editor->editElement(typed); break;
        case Edit::typingInPlace:
            editor->beginTextEditing();
            editor->editElement(typed, false);
            break;
        case Edit::dragging:
            editor->beginGesture();
            editor->editElement(typed, false);
            break;
        }
        // The clock is not moved after this, so only the leaving itself can bring the text to the
        // file.
        if (c.leave == Leave::settleAll)
            TemplateEditor::settleAll();
        else
            editor.reset();
        // The announcements file keeps its templates under "items", while the templates file is
        // the list itself. stored() waits for the writes to end before reading.
        const Json stored = c.announcement
            ? f.stored(AnnouncementsController::fileName())["items"]
            : f.stored(ScreensController::templatesFileName());
        const Json item = test::storedTemplate(stored, c.announcement ? "N" : "A");
        ASSERT_TRUE(item.is_object());
        EXPECT_EQ(item["elements"][0].value("text", std::string()), "Bienvenue");
        // The editor is null after reset(), so its state can be checked only in the settleAll
        // cases.
        if (editor) {
            EXPECT_FALSE(editor->editingText());
            EXPECT_FALSE(editor->inGesture());
            // One step for the first move and one for the text.
            EXPECT_EQ(editor->undoCount(), 2u) << "the typing or the drag became one step";
        }
    }
}

TEST(EditingModel, AFileThatCannotBeWrittenIsToldOnceUntilItIsWrittenAgain)
{
    // Declared before the fixture, so it outlives it: the write function reads this flag by
    // reference, up to the writes made while the fixture is destroyed.
    bool failing = true;
    EditorFixture f([&](const QString& path, const QByteArray& bytes) {
        // Only the templates file is refused; other files are written normally.
        if (failing && path.endsWith(QLatin1String("modeles.json")))
            return QtFuture::makeExceptionalFuture<void>(FileWriteError(QStringLiteral("Disque plein")));
        return FileWriteChain::write(path, bytes);
    });
    int written = 0;
    auto editor = f.editor();
    QSignalSpy snacks(editor.get(), &TemplateEditor::snack);
    // Heard on this thread after the editor, which connected first.
    QObject::connect(&f.store->writes(), &StoreWrites::written, editor.get(),
                     [&](const QString& name) { written += name == QLatin1String("modeles"); });
    editor->setSelected(QStringLiteral("A-1"));
    for (int i = 0; i < 3; ++i) {
        editor->moveChosen(QPointF(10, 0));
        // 400 ms outlasts the save delay, so the three changes are three separate stores and three
        // failed writes, not one merged save.
        f.advance(400); // each change stored, then written by the store
    }
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    // One more pass lets further failure notices arrive before they are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0][0].toString(), QStringLiteral("Modèle non enregistré : Disque plein"));
    // 100 + 3 × 10 = 130: failed writes do not roll the edits back.
    EXPECT_EQ(firstX(*editor->workingCopy()), 130) << "the working copy is kept";

    failing = false;
    editor->moveChosen(QPointF(10, 0));
    f.advance(400);
    // The success must have been heard before writes fail again, because it is what allows a
    // second notice.
    ASSERT_TRUE(test::processEventsUntil([&] { return written > 0; }));
    failing = true;
    editor->moveChosen(QPointF(10, 0));
    f.advance(400);
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.size() == 2; }));
}
