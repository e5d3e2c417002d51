// The editor's keys, as a table and through the editor, and its in-process clipboards.
#include "tests/core/templates/template_editor/editor_fixture.h"

#include "core/app/key_map.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::EditorFixture;

namespace {

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// Qt reports the keypad's plus, minus and zero with the same key codes as the main keys, so this
// extra modifier is the only thing that tells them apart.
const Qt::KeyboardModifiers ctrlKeypad = Qt::ControlModifier | Qt::KeypadModifier;

// The text is what the key types under the current layout, which can differ from the key code. It
// stays empty for keys such as the arrows. Tests needing a release or a press inside a field set
// those flags on the result.
EditorKeyPress press(int key, Qt::KeyboardModifiers modifiers = none, const char* text = "")
{
    return {key, modifiers, QString::fromUtf8(text)};
}

using A = EditorKeyAction;

A insertion(ElementType kind, bool rounded = false)
{
    return A{A::insert, kind, rounded};
}

// Locks the element at `index`, back to front, as one committed edit.
void lock(TemplateEditor& editor, std::size_t index)
{
    // `edit` receives a function that returns the changed template, so the change is made on a
    // copy and not in place. Each call adds an undo step, which is why tests read their starting
    // count after locking. `at` throws if the index lies outside the template.
    editor.edit([index](const SlideTemplate& t) {
        SlideTemplate changed = t;
        changed.elements.at(index).locked = true;
        return changed;
    });
}

// The kind and the flag are filled in only to reach the offset, the last value of the action.
A nudge(double dx, double dy)
{
    return A{A::nudge, ElementType::rect, false, QPointF(dx, dy)};
}

} // namespace

// Every row of the table with and without Ctrl and Shift, with an empty clipboard, without selection and with
// only locked elements chosen. `state` is: clipboard empty, a primary element, all chosen locked.
TEST(EditorKeys, EachRowGivesItsActionOrLetsTheKeyGoOn)
{
    // `nothingChosen` keeps the clipboard filled, so rows using it vary only the selection;
    // `emptyClipboard` does the reverse.
    const EditorKeyState editing{false, true, false};
    const EditorKeyState emptyClipboard{true, true, false};
    const EditorKeyState nothingChosen{false, false, false};
    const EditorKeyState allLocked{false, true, true};
    struct Case {
        const char* name;
        EditorKeyPress press;
        EditorKeyState state;
        std::optional<A> expected;
    };
    // Letters are matched by the text typed, not by the key code: Q typing "r" inserts a
    // rectangle, while R typing "q" does nothing. Style copying and pasting are answered whatever
    // the selection or the element clipboard, whereas plain copy needs a selection and plain paste
    // a filled clipboard. For arrows only Shift changes the step, from 1 to 10; Ctrl makes no
    // difference. Locked elements can be deleted but not nudged.
    const Case cases[] = {
        {"Ctrl+Z", press(Qt::Key_Z, ctrl), nothingChosen, A{A::undo}},
        {"Ctrl+Shift+Z", press(Qt::Key_Z, ctrlShift), nothingChosen, A{A::redo}},
        {"Ctrl+Y", press(Qt::Key_Y, ctrl), nothingChosen, A{A::redo}},
        {"Ctrl+Shift+Y", press(Qt::Key_Y, ctrlShift), nothingChosen, A{A::redo}},
        {"Ctrl+Shift+C", press(Qt::Key_C, ctrlShift), nothingChosen, A{A::copyStyle}},
        {"Ctrl+Shift+V", press(Qt::Key_V, ctrlShift), emptyClipboard, A{A::pasteStyle}},
        {"Ctrl+V", press(Qt::Key_V, ctrl), nothingChosen, A{A::paste}},
        {"Ctrl+V, empty clipboard", press(Qt::Key_V, ctrl), emptyClipboard, std::nullopt},
        {"Ctrl+A", press(Qt::Key_A, ctrl), nothingChosen, A{A::selectAll}},
        {"Ctrl+Shift+A", press(Qt::Key_A, ctrlShift), nothingChosen, A{A::selectAll}},
        {"Ctrl+=", press(Qt::Key_Equal, ctrl), nothingChosen, A{A::zoomIn}},
        {"Ctrl++", press(Qt::Key_Plus, ctrlShift), nothingChosen, A{A::zoomIn}},
        {"Ctrl+-", press(Qt::Key_Minus, ctrl), nothingChosen, A{A::zoomOut}},
        {"Ctrl+0", press(Qt::Key_0, ctrl), nothingChosen, A{A::zoomFit}},
        {"Ctrl and the keypad's plus", press(Qt::Key_Plus, ctrlKeypad), editing, std::nullopt},
        {"Ctrl and the keypad's minus", press(Qt::Key_Minus, ctrlKeypad), editing, std::nullopt},
        {"Ctrl and the keypad's zero", press(Qt::Key_0, ctrlKeypad), editing, std::nullopt},
        {"T", press(Qt::Key_T, none, "t"), nothingChosen, insertion(ElementType::text)},
        {"U", press(Qt::Key_U, none, "u"), nothingChosen, insertion(ElementType::spectrum)},
        {"R", press(Qt::Key_R, none, "r"), editing, insertion(ElementType::rect)},
        {"O", press(Qt::Key_O, none, "o"), editing, insertion(ElementType::rect, true)},
        {"E", press(Qt::Key_E, none, "e"), editing, insertion(ElementType::ellipse)},
        {"G", press(Qt::Key_G, none, "g"), editing, insertion(ElementType::triangle)},
        {"L", press(Qt::Key_L, none, "l"), editing, insertion(ElementType::rightTriangle)},
        {"H", press(Qt::Key_H, none, "h"), editing, insertion(ElementType::rhombus)},
        {"P", press(Qt::Key_P, none, "p"), editing, insertion(ElementType::polygon)},
        {"S", press(Qt::Key_S, none, "s"), editing, insertion(ElementType::star)},
        {"D", press(Qt::Key_D, none, "d"), editing, insertion(ElementType::doubleArrow)},
        {"A", press(Qt::Key_A, none, "a"), allLocked, insertion(ElementType::arrow)},
        {"the layout's R on another key", press(Qt::Key_Q, none, "r"), nothingChosen, insertion(ElementType::rect)},
        {"a key typing no letter of the table", press(Qt::Key_R, none, "q"), nothingChosen, std::nullopt},
        {"Shift+R", press(Qt::Key_R, shift, "R"), editing, std::nullopt},
        {"Ctrl+R", press(Qt::Key_R, ctrl, "\x12"), editing, std::nullopt},
        {"Delete", press(Qt::Key_Delete), allLocked, A{A::remove}},
        {"Backspace", press(Qt::Key_Backspace), editing, A{A::remove}},
        {"Delete without selection", press(Qt::Key_Delete), nothingChosen, std::nullopt},
        {"Ctrl+D", press(Qt::Key_D, ctrl), editing, A{A::duplicate}},
        {"Ctrl+Shift+D", press(Qt::Key_D, ctrlShift), editing, A{A::duplicate}},
        {"Ctrl+D without selection", press(Qt::Key_D, ctrl), nothingChosen, std::nullopt},
        {"Ctrl+C", press(Qt::Key_C, ctrl), editing, A{A::copy}},
        {"Ctrl+C without selection", press(Qt::Key_C, ctrl), nothingChosen, std::nullopt},
        {"Escape", press(Qt::Key_Escape, none, "\x1b"), editing, A{A::deselect}},
        {"Left", press(Qt::Key_Left), editing, nudge(-1, 0)},
        {"Right", press(Qt::Key_Right), editing, nudge(1, 0)},
        {"Up", press(Qt::Key_Up), editing, nudge(0, -1)},
        {"Shift+Down", press(Qt::Key_Down, shift), editing, nudge(0, 10)},
        {"Ctrl+Left", press(Qt::Key_Left, ctrl), editing, nudge(-1, 0)},
        {"Ctrl+Shift+Right", press(Qt::Key_Right, ctrlShift), editing, nudge(10, 0)},
        {"an arrow with only locked elements", press(Qt::Key_Left), allLocked, std::nullopt},
        {"an arrow without selection", press(Qt::Key_Left), nothingChosen, std::nullopt},
        {"any other key", press(Qt::Key_F2), editing, std::nullopt},
        {"a digit", press(Qt::Key_5, none, "5"), editing, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<A> action = editorKeyAction(c.press, c.state);
        // Both sides must agree on whether there is an action before either is dereferenced. A
        // failure here leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(action.has_value(), c.expected.has_value());
        if (action) {
            EXPECT_EQ(*action, *c.expected);
        }
    }
}

// Both flags win over everything else: each press here gives an action in the table above. In a
// field, Delete and Ctrl+Z are left for the field's own editing.
TEST(EditorKeys, ReleasesAndKeysTypedIntoAFieldGoOn)
{
    const EditorKeyState editing{false, true, false};
    EditorKeyPress released = press(Qt::Key_Z, ctrl);
    released.release = true;
    EXPECT_FALSE(editorKeyAction(released, editing));
    // The loop variable is a copy, because the elements of a braced list are constant and the flag
    // has to be set on each.
    for (EditorKeyPress typed : {press(Qt::Key_R, none, "r"), press(Qt::Key_Delete), press(Qt::Key_Z, ctrl)}) {
        typed.inTextField = true;
        EXPECT_FALSE(editorKeyAction(typed, editing));
    }
}

// The frame's text-size keys are also Ctrl with plus, minus and zero: on the canvas the editor takes them first and
// zooms; from a field of the editor, or with the keypad's keys, they go on to the frame.
TEST(EditorKeys, TheCanvasTakesTheZoomKeysBeforeTheFramesTextSize)
{
    EditorFixture f;
    auto editor = f.editor();
    const std::vector<KeyBinding> frame = commandBindings(false);
    // What a key press does: the editor's answer, else the frame's command.
    auto route = [&](const EditorKeyPress& key) -> QString {
        // Asking the editor also performs the action, so each call may change the zoom. Only a key
        // it declines is looked up in the frame's commands, as both would otherwise answer Ctrl
        // with plus.
        if (editor->onKey(key))
            return QStringLiteral("editor");
        const std::optional<AppCommand> command = commandForKey(frame, key.key, key.modifiers);
        return command ? command->name : QStringLiteral("none");
    };
    EditorKeyPress inField = press(Qt::Key_Equal, ctrl);
    inField.inTextField = true;
    struct Case {
        const char* name;
        EditorKeyPress key;
        const char* goesTo;
        double zoom;
    };
    // The rows share one editor and build on each other, so their order matters. Each step
    // multiplies or divides by 1.25: from 1 to 1.25, back to 1, then 1 / 1.25 = 0.8, and Ctrl+0
    // returns to 1. The last two rows stay at 1 because the frame gets the key.
    const Case cases[] = {
        {"Ctrl+= on the canvas", press(Qt::Key_Equal, ctrl), "editor", 1.25},
        {"Ctrl+- on the canvas", press(Qt::Key_Minus, ctrl), "editor", 1},
        {"Ctrl+- again", press(Qt::Key_Minus, ctrl), "editor", 0.8},
        {"Ctrl+0 on the canvas", press(Qt::Key_0, ctrl), "editor", 1},
        {"Ctrl+= in a field", inField, "textSize", 1},
        {"Ctrl and the keypad's plus", press(Qt::Key_Plus, ctrlKeypad), "textSize", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(route(c.key), QLatin1String(c.goesTo));
        EXPECT_DOUBLE_EQ(editor->zoom(), c.zoom);
    }
    // Twenty steps from 1 would give about 87 without a limit. The zoom must end exactly on the
    // limit, not on the last step before it, hence the plain equality; the second loop then comes
    // all the way down from there.
    for (int i = 0; i < 20; ++i)
        editor->onKey(press(Qt::Key_Equal, ctrl));
    EXPECT_EQ(editor->zoom(), TemplateEditor::maxZoom);
    for (int i = 0; i < 20; ++i)
        editor->onKey(press(Qt::Key_Minus, ctrl));
    EXPECT_EQ(editor->zoom(), TemplateEditor::minZoom);
}

TEST(EditorKeys, ArrowsNudgeTheUnlockedChosenElementsOneStepPerRepeat)
{
    EditorFixture f;
    auto editor = f.editor();
    lock(*editor, 1);
    // Read after the lock, which is an edit too, so that only the nudges are counted.
    const std::size_t steps = editor->undoCount();
    editor->setSelected(QStringLiteral("A-2"));
    // An arrow that can move nothing is not consumed and goes on to whoever handles it next.
    EXPECT_FALSE(editor->onKey(press(Qt::Key_Right))) << "only a locked element is chosen";
    // One unlocked element among the chosen is enough for the arrows to be handled, even though
    // the primary is locked.
    editor->setOthers({QStringLiteral("A-3")});
    for (int repeat = 0; repeat < 3; ++repeat)
        EXPECT_TRUE(editor->onKey(press(Qt::Key_Right)));
    EXPECT_TRUE(editor->onKey(press(Qt::Key_Up, shift)));
    EXPECT_EQ(editor->byId(QStringLiteral("A-2"))->rect.topLeft(), QPointF(200, 100));
    // A-3 moves from (300, 100) by three steps of 1 to the right and one of 10 upwards, giving
    // (303, 90). The locked A-2 stays put. Repeats are not merged, so there are four undo steps.
    EXPECT_EQ(editor->byId(QStringLiteral("A-3"))->rect.topLeft(), QPointF(303, 90));
    EXPECT_EQ(editor->undoCount(), steps + 4);
}

TEST(EditorKeys, LettersInsertDeleteRemovesLockedElementsAndEscapeDeselects)
{
    EditorFixture f;
    auto editor = f.editor();
    EXPECT_TRUE(editor->onKey(press(Qt::Key_O, none, "o")));
    EXPECT_EQ(editor->element()->radius, 40);
    EXPECT_EQ(editor->workingCopy()->elements.size(), 4u);
    // Index 3 is the rectangle just inserted, placed after the fixture's three elements and still
    // chosen.
    lock(*editor, 3);
    EXPECT_TRUE(editor->onKey(press(Qt::Key_Delete)));
    EXPECT_EQ(editor->workingCopy()->elements.size(), 3u);
    // Deleting leaves nothing chosen rather than moving on to a neighbour, so a second Delete has
    // no target and is not consumed.
    EXPECT_FALSE(editor->selected().has_value());
    EXPECT_FALSE(editor->onKey(press(Qt::Key_Delete))) << "nothing chosen";

    editor->setSelected(QStringLiteral("A-1"));
    EXPECT_TRUE(editor->onKey(press(Qt::Key_Escape)));
    EXPECT_FALSE(editor->selected().has_value());
    // Changing the selection is not an undo step: although A-1 was chosen and released in between,
    // undo reaches straight back to the deletion.
    EXPECT_TRUE(editor->onKey(press(Qt::Key_Z, ctrl)));
    EXPECT_EQ(editor->workingCopy()->elements.size(), 4u) << "the deletion undone";
}

TEST(Clipboard, PastingTwicePutsBothCopiesThirtyPixelsFromTheCopiedElements)
{
    EditorFixture f;
    auto editor = f.editor();
    lock(*editor, 2);
    QSignalSpy snacks(editor.get(), &TemplateEditor::snack);
    // The clipboard is shared by all editors in the process, so this check relies on it being
    // empty when the test starts.
    EXPECT_FALSE(editor->onKey(press(Qt::Key_V, ctrl))) << "an empty clipboard lets Ctrl+V go on";

    editor->setSelected(QStringLiteral("A-3"));
    editor->setOthers({QStringLiteral("A-1"), QStringLiteral("A-2")});
    EXPECT_TRUE(editor->onKey(press(Qt::Key_C, ctrl)));
    ASSERT_EQ(snacks.size(), 1);
    // The number counts the primary together with the two others.
    EXPECT_EQ(snacks[0][0].toString(), QStringLiteral("3 objets copiés"));
    // A separate list, taken before the elements are moved and removed, to compare the pasted ones
    // with.
    const std::vector<TemplateElement> copied = editor->chosen();

    // The copied elements change and go: the clipboard holds them as they were.
    editor->moveChosen(QPointF(500, 500));
    editor->remove();
    ASSERT_TRUE(editor->workingCopy()->elements.empty());
    const std::size_t steps = editor->undoCount();
    EXPECT_TRUE(editor->onKey(press(Qt::Key_V, ctrl))) << "pasted without selection";
    EXPECT_TRUE(editor->onKey(press(Qt::Key_V, ctrl)));
    EXPECT_EQ(editor->undoCount(), steps + 2);

    const std::vector<TemplateElement>& elements = editor->workingCopy()->elements;
    ASSERT_EQ(elements.size(), 6u);
    QSet<QString> ids;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Two pastes of three elements: indices 0 to 2 are the first set, 3 to 5 the second, each
        // in the order of the copied list, so index 4 comes from the copied element 1.
        const TemplateElement& source = copied[i % 3];
        // The offset is measured from the copied elements, not from the previous paste: the second
        // set also lies at 30 and not at 60, exactly over the first.
        EXPECT_EQ(elements[i].rect, source.rect.translated(30, 30)) << i;
        // A-3 was locked when copied, so this shows that pasting releases the lock.
        EXPECT_FALSE(elements[i].locked) << i;
        EXPECT_EQ(elements[i].type, source.type) << i;
        EXPECT_NE(elements[i].id, source.id) << i;
        ids.insert(elements[i].id);
    }
    // Six distinct ids mean that each paste makes new ones, instead of making them once when
    // copying.
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(editor->selected(), elements[5].id) << "the front-most copy is the primary";
    EXPECT_EQ(editor->others(), (QStringList{elements[3].id, elements[4].id}));

    // Choosing one element drops the others from the selection, which is why the message then
    // takes the singular.
    editor->setSelected(elements[0].id);
    editor->copy();
    EXPECT_EQ(snacks.last()[0].toString(), QStringLiteral("Objet copié"));
}

TEST(Clipboard, OneClipboardServesTheTemplateAndTheAnnouncementEditors)
{
    EditorFixture f;
    auto templates = f.editor(false, QStringLiteral("A"));
    auto announcements = f.editor(true, QStringLiteral("N"));
    templates->setSelected(QStringLiteral("A-2"));
    templates->copy();
    // Nothing was copied in this editor; what it pastes can only come from the other one.
    announcements->paste();
    const TemplateElement& pasted = announcements->workingCopy()->elements.back();
    EXPECT_EQ(pasted.rect, templates->element()->rect.translated(30, 30));
    EXPECT_EQ(announcements->selected(), pasted.id);
    EXPECT_EQ(announcements->tab(), 0);
    // The addresses are compared, so two equal but separate clipboards would not pass.
    EXPECT_EQ(&EditorClipboard::shared(), &EditorClipboard::shared());
}

TEST(Clipboard, DuplicatingOneElementGivesAnUnlockedCopyChosenAloneWithItsTab)
{
    EditorFixture f;
    auto editor = f.editor();
    lock(*editor, 0);
    editor->setSelected(QStringLiteral("A-1"));
    // A tab that suits neither outcome is set first, so that the 1 expected below has to come from
    // the duplication.
    editor->setTab(2);
    EXPECT_TRUE(editor->onKey(press(Qt::Key_D, ctrl)));
    const TemplateElement& copy = editor->workingCopy()->elements.back();
    EXPECT_EQ(copy.rect.topLeft(), QPointF(130, 130));
    // A locked element can be duplicated; the lock stays on the original and is not passed on.
    EXPECT_FALSE(copy.locked);
    EXPECT_EQ(copy.text, editor->byId(QStringLiteral("A-1"))->text);
    EXPECT_EQ(editor->selected(), copy.id);
    EXPECT_TRUE(editor->others().isEmpty());
    EXPECT_EQ(editor->tab(), 1) << "a text copy shows the text tab";
}

TEST(Clipboard, SelectAllKeepsThePrimaryAndTakesHiddenAndLockedElements)
{
    EditorFixture f;
    auto editor = f.editor();
    editor->setSelected(QStringLiteral("A-2"));
    EXPECT_TRUE(editor->onKey(press(Qt::Key_A, ctrl)));
    EXPECT_EQ(editor->selected(), QStringLiteral("A-2"));
    // The others are listed back to front with the primary left out, so no element is chosen
    // twice.
    EXPECT_EQ(editor->others(), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-3")}));
    editor->setSelected(std::nullopt);
    editor->selectAll();
    // Without a primary to keep, the front-most element takes that role.
    EXPECT_EQ(editor->selected(), QStringLiteral("A-3"));

    editor->remove();
    const SlideTemplate empty = *editor->workingCopy();
    ASSERT_TRUE(empty.elements.empty());
    // Ctrl+A is consumed even in an empty template, unlike Delete or Ctrl+D, which go on when
    // nothing is chosen.
    EXPECT_TRUE(editor->onKey(press(Qt::Key_A, ctrl))) << "handled with nothing to select";
    EXPECT_FALSE(editor->selected().has_value());
}

TEST(Clipboard, APastedStyleCarriesTextStyleFillOutlineAndLineFillOnly)
{
    EditorFixture f;
    auto editor = f.editor();
    // The rotation and the entrance are changed along with the style, so that the checks at the
    // end can show these two stay behind.
    editor->edit([](const SlideTemplate& t) {
        SlideTemplate changed = t;
        TemplateElement& text = changed.elements[0];
        text.font = QStringLiteral("Inter");
        text.size = 40;
        text.fill = 0xFF112233;
        text.stroke = 0xFF445566;
        text.strokeWidth = 3;
        text.radius = 12;
        text.lineFill = true;
        text.lineFillPadH = 8;
        text.lineShadowBlur = 4;
        text.rotation = 45;
        text.enter.kind = MotionKind::fade;
        return changed;
    });
    editor->setSelected(QStringLiteral("A-1"));
    editor->copyStyle();
    // Copied by value, because the paste changes this element and the untouched fields are
    // compared with their earlier state.
    const TemplateElement before = *editor->byId(QStringLiteral("A-3"));
    editor->setSelected(QStringLiteral("A-3"));
    EXPECT_TRUE(editor->onKey(press(Qt::Key_V, ctrlShift)));

    const TemplateElement& styled = *editor->byId(QStringLiteral("A-3"));
    // The style comes from a text and lands on a rectangle: the fields are carried over whatever
    // the kind, even those the target does not show.
    EXPECT_EQ(styled.font, QStringLiteral("Inter"));
    EXPECT_EQ(styled.size, 40);
    EXPECT_EQ(styled.fill, 0xFF112233u);
    EXPECT_EQ(styled.stroke, 0xFF445566u);
    EXPECT_EQ(styled.strokeWidth, 3);
    EXPECT_EQ(styled.radius, 12);
    EXPECT_TRUE(styled.lineFill);
    EXPECT_EQ(styled.lineFillPadH, 8);
    EXPECT_EQ(styled.lineShadowBlur, 4);
    // From here on, everything must still be the target's own: pasting a style must not turn the
    // rectangle into a text, move it or give it another id.
    EXPECT_EQ(styled.type, ElementType::rect);
    EXPECT_EQ(styled.id, before.id);
    EXPECT_EQ(styled.rect, before.rect);
    EXPECT_EQ(styled.rotation, before.rotation);
    EXPECT_EQ(styled.enter, before.enter);
    EXPECT_EQ(styled.text, before.text);
}
