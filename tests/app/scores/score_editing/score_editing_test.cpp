// The grid's editing overlays in a window of their own, on the real editor controller over a score list in a
// temporary profile: cells typed in place with their separators, suggestions and keys, the measure menu, the
// chord dialog and the marks panel, each change one undo step of the document.
#include "app/services/scores/solfa_system_grid.h"
#include "core/models/solfa/solfa_marks.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"
#include "tests/support/quick_support.h"
#include "ui/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::test;

namespace {

using Cursor = SolfaCursor;

// Two systems of four empty 4-beat measures, SATB, one empty verse under voice 0.
std::shared_ptr<SolfaDoc> blank()
{
    auto doc = SolfaDoc::empty(QStringLiteral("Essai"), QStringLiteral("4/4"), 4);
    // The copy takes everything from the first system, its id included, so the next line gives it
    // one of its own. Two systems with the same id could not be told apart.
    doc->systems.push_back(doc->systems[0]);
    doc->systems[1].id = newSolfaId();
    for (SolfaSystem& system : doc->systems) {
        system.measures.resize(4, SolfaMeasure::empty(4, 4));
        // The lyrics under voice 0 hold a list of verses, each a list of measures, each a list of
        // beats. One verse of 4 × 4 empty syllables matches the four 4-beat measures set above.
        system.lyrics[0] = {QList<QStringList>(4, QStringList(4))};
    }
    doc->normalized();
    return doc;
}

// Systems stacked, each grid with its editing layer, in an item that a test may clip.
QByteArray sheet(int systems)
{
    // `%1` is the number of systems. The index in "grid0" and "layer1" lets a test look inside one
    // system, since names such as "measureMenuAnchor0" occur in each layer. The dark background is
    // what the popup test compares its light card with.
    return QStringLiteral(R"(import QtQuick
        import LaSorel
        Rectangle {
            property QtObject editor
            color: "#203040"
            Item {
                objectName: "clip"
                width: 1000
                height: column.height
                Column {
                    id: column
                    Repeater {
                        model: %1
                        Item {
                            width: 1000
                            height: grid.height
                            SolfaSystemGrid { id: grid; objectName: "grid" + index; controller: editor; system: index; width: 1000; height: implicitHeight }
                            SolfaEditingLayer { objectName: "layer" + index; grid: grid; anchors.fill: grid }
                        }
                    }
                }
            }
        })")
        .arg(systems)
        .toUtf8();
}

// Registers the fonts when constructed, so holding one as a member or a local is enough to have
// them before a scene is drawn.
struct ThemeFonts {
    ThemeFonts() { ui::registerThemeFonts(); }
};

// Fixture that shows a document in a real window and reads the results back from the document
// through `cell` and `syllable`, not from the fields on screen.
class ScoreEditing : public ::testing::Test {
protected:
    void show(std::shared_ptr<SolfaDoc> doc, int systems = 2)
    {
        // Made before the scene, which receives a raw pointer to its editor.
        f_ = std::make_unique<EditorFixture>(std::move(doc));
        scene_ = renderQml(sheet(systems), QSize(1000, 700),
                           {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(f_->editor.get())}});
        scene_.view->requestActivate();
        // The tests rely on the active focus, which an item has only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(scene_.view.get()));
        // The first paint shows that the grid has its layout; before it, positions taken for
        // clicks could be wrong.
        ASSERT_TRUE(processEventsUntil([&] {
            auto* grid = qobject_cast<app::SolfaSystemGrid*>(findItem(scene_.root(), QStringLiteral("grid0")));
            return grid && grid->paintCount() > 0;
        }));
    }

    EditorFixture& f() { return *f_; }
    QQuickWindow* window() const { return scene_.view.get(); }

    // The editor of the cursor's cell once it has had its first frame and the focus.
    QQuickItem* editorAt(const Cursor& cursor)
    {
        QQuickItem* found = nullptr;
        const bool ready = processEventsUntil([&] {
            // Cleared on each turn, so an editor seen on an earlier turn and destroyed since is
            // not returned.
            found = nullptr;
            for (QQuickItem* item : visibleItemsNamed(scene_.root(), QStringLiteral("cellEditor"))) {
                const QVariantMap cell = item->property("cell").toMap();
                if (cell.value("system").toInt() == cursor.system && cell.value("measure").toInt() == cursor.measure
                    && cell.value("voice").toInt() == cursor.voice && cell.value("beat").toInt() == cursor.beat
                    && cell.value("verse").toInt() == cursor.verse.value_or(-1) && item->property("started").toBool()
                    && item->hasActiveFocus())
                    found = item;
            }
            // Exactly one visible editor is required, so after a move the editor of the cell just
            // left must be gone too.
            return found && visibleItemsNamed(scene_.root(), QStringLiteral("cellEditor")).size() == 1;
        }, 5000);
        EXPECT_TRUE(ready) << cursor.system << " " << cursor.measure << " " << cursor.voice << " " << cursor.beat;
        // Null after five seconds without a match. Callers assert on the result, so they stop
        // instead of typing into the wrong cell.
        return ready ? found : nullptr;
    }
    // No editor left in the window.
    bool editorGone()
    {
        return processEventsUntil(
            [&] { return visibleItemsNamed(scene_.root(), QStringLiteral("cellEditor")).isEmpty(); });
    }
    // Opens the cell's editor from the controller, as the sheet does on Enter.
    QQuickItem* open(const Cursor& cursor)
    {
        f().editor->select(cursor, true);
        f().editor->startEditing();
        return editorAt(cursor);
    }
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window(), c.isLetter() ? Qt::Key(Qt::Key_A + c.toLower().unicode() - 'a') : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
    void paste(const QString& text)
    {
        // Replaces whatever the clipboard held, then uses the ordinary shortcut so the field
        // handles the text as a real paste.
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
    }
    QString cell(int system, int measure, int voice, int beat) const
    {
        return f_->doc().systems[std::size_t(system)].measures[std::size_t(measure)].cell(voice, beat);
    }
    QString syllable(int system, int measure, int beat) const
    {
        // Voice 0, first verse: the one line of lyrics that `blank()` creates.
        return f_->doc().systems[std::size_t(system)].lyrics.at(0)[0][measure][beat];
    }

    // Declared first, so the fonts are registered before a test can build a scene.
    ThemeFonts fonts_;
    std::unique_ptr<EditorFixture> f_;
    // Declared after the fixture with the editor and so destroyed before it: the QML objects go
    // while the controller they point to is still alive.
    RenderedScene scene_;
};

} // namespace

TEST_F(ScoreEditing, SeparatorsMoveOnAndNeverStayInANoteCellWhileSpacesStayInLyrics)
{
    show(blank());
    // The order is system, measure, voice, beat, verse, each counted from 0. Without a verse the
    // cursor is on a note cell; with one it is on a syllable under that voice.
    const Cursor start{0, 0, 1, 0, std::nullopt};
    ASSERT_TRUE(open(start));
    // Each character after a separator waits for the editor of its cell.
    type(QStringLiteral("d "));
    ASSERT_TRUE(editorAt({0, 0, 1, 1, std::nullopt}));
    type(QStringLiteral("r:"));
    ASSERT_TRUE(editorAt({0, 0, 1, 2, std::nullopt}));
    type(QStringLiteral("m"));
    EXPECT_EQ(cell(0, 0, 1, 0), "d");
    EXPECT_EQ(cell(0, 0, 1, 1), "r");
    EXPECT_EQ(cell(0, 0, 1, 2), "m");
    EXPECT_EQ(f().state().cursor, (Cursor{0, 0, 1, 2, std::nullopt}));
    type(QStringLiteral(":"));
    ASSERT_TRUE(editorAt({0, 0, 1, 3, std::nullopt}));

    // A no-break space is a separator too.
    type(QStringLiteral("d"));
    type(QString(QChar(0x00a0)));
    // Beat 3 is the last of a 4-beat measure, so the cursor goes on to beat 0 of the next measure,
    // in the same voice.
    ASSERT_TRUE(editorAt({0, 1, 1, 0, std::nullopt}));
    type(QStringLiteral("m"));
    EXPECT_TRUE(processEventsUntil([&] { return cell(0, 1, 1, 0) == "m"; }));
    EXPECT_EQ(cell(0, 0, 1, 3), "d");

    // Pasted "d:r" stays in one cell and moves one beat.
    type(QStringLiteral(" "));
    ASSERT_TRUE(editorAt({0, 1, 1, 1, std::nullopt}));
    const int steps = f().editor->undoDepth();
    paste(QStringLiteral("d:r"));
    ASSERT_TRUE(editorAt({0, 1, 1, 2, std::nullopt}));
    // The colon is dropped from the pasted text and the notes are joined. The text and the move
    // together make one undo step, and the cursor advances by one beat, not by one for each
    // separator.
    EXPECT_EQ(cell(0, 1, 1, 1), "dr");
    EXPECT_EQ(f().editor->undoDepth(), steps + 1);

    // A lyric keeps its space; a pasted tab moves one beat and leaves the syllable as it was.
    QQuickItem* lyric = open({0, 2, 0, 1, 0});
    ASSERT_TRUE(lyric);
    type(QStringLiteral("a b"));
    EXPECT_TRUE(processEventsUntil([&] { return syllable(0, 2, 1) == "a b"; }));
    // The same field still holds the text, so the space inside it did not move the cursor as it
    // would in a note cell.
    EXPECT_EQ(lyric->property("text").toString(), "a b");
    paste(QStringLiteral("\t"));
    ASSERT_TRUE(editorAt({0, 2, 0, 2, 0}));
    EXPECT_EQ(syllable(0, 2, 1), "a b");

    // On the score's last beat the separator leaves the field, and the editor stays.
    QQuickItem* last = open({1, 3, 1, 3, std::nullopt});
    ASSERT_TRUE(last);
    type(QStringLiteral("s:"));
    EXPECT_TRUE(processEventsUntil([&] { return cell(1, 3, 1, 3) == "s"; }));
    EXPECT_EQ(last->property("text").toString(), "s");
    // The very same item, compared by pointer: the editor was neither closed nor rebuilt when
    // there was no further beat to go to.
    EXPECT_EQ(editorAt({1, 3, 1, 3, std::nullopt}), last);
}

TEST_F(ScoreEditing, OpenedByTypingTheLetterIsWrittenAtOnceWithSuggestionsAboveTheClippedGrid)
{
    show(blank(), 1);
    f().editor->select(Cursor{0, 1, 0, 2, std::nullopt});
    // The letter that opened the editor is handed over as pending text, as when the user types on
    // a selected cell.
    f().editor->startEditing(QStringLiteral("s"));
    QQuickItem* field = editorAt({0, 1, 0, 2, std::nullopt});
    ASSERT_TRUE(field);
    EXPECT_EQ(cell(0, 1, 0, 2), "s");
    EXPECT_EQ(field->property("text").toString(), "s");
    // The pending text is cleared once written; left in the state, it could be written a second
    // time into another editor.
    EXPECT_EQ(f().state().pendingText, std::nullopt);
    EXPECT_EQ(field->property("suggestions").toStringList(),
              (QStringList{"s", "s'", "s,", "si", "sa", "s,,", "s''"}));

    QObject* suggestionsPopup = field->findChild<QObject*>(QStringLiteral("cellSuggestions"));
    ASSERT_TRUE(suggestionsPopup);
    EXPECT_TRUE(processEventsUntil([&] { return suggestionsPopup->property("opened").toBool(); }, 5000))
        << suggestionsPopup->property("visible").toBool();
    // Searched from the window's content item, because a popup's content is not placed under the
    // scene's root item.
    ASSERT_TRUE(processEventsUntil(
        [&] { return visibleItemsNamed(window()->contentItem(), "cellSuggestion").size() == 7; }, 5000));
    // Drawing a frame settles the positions before the boxes of the field and the popup are
    // measured.
    scene_.grab();
    const QRectF fieldBox = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    // The popup stands in the window's overlay, which covers the window from its origin.
    const auto number = [&](const char* name) { return suggestionsPopup->property(name).toDouble(); };
    const QRectF popupBox(number("x"), number("y"), number("width"), number("height"));
    // The card starts 2 px under the field, aligned with its left edge.
    EXPECT_NEAR(popupBox.top(), fieldBox.bottom() + 2, 1);
    EXPECT_NEAR(popupBox.left(), fieldBox.left(), 1);
    // The grid clipped just below the editor's row.
    QQuickItem* clip = findItem(scene_.root(), QStringLiteral("clip"));
    clip->setClip(true);
    // The clip ends 1 px under the field and the card starts 2 px under it, so none of the card
    // lies inside the clip. If the card were part of the clipped grid, nothing of it would be
    // drawn.
    clip->setHeight(fieldBox.bottom() + 1);
    const QRectF clipBox = clip->mapRectToScene(QRectF(0, 0, clip->width(), clip->height()));
    // Makes sure enough of the card reaches past the clip for the sampled row to lie on it;
    // otherwise the count below would mean nothing.
    ASSERT_GT(popupBox.bottom(), clipBox.bottom() + 8);
    // The white card is drawn where the clipped grid is not.
    const QImage image = scene_.grab();
    // The sampled row is the card's middle, or 3 px under the clip if that is lower.
    const int y = int(std::max(clipBox.bottom() + 3, popupBox.center().y()));
    int white = 0;
    // Counts light pixels along the row, keeping 6 px away from both edges of the card. The text
    // is darker than its ground, so more than half the width is asked for and not all of it.
    for (int x = int(popupBox.left()) + 6; x < int(popupBox.right()) - 6; ++x)
        white += qGray(image.pixel(x, y)) > 200;
    EXPECT_GT(white, int(popupBox.width() / 2));
    // The background #203040 has a grey value of about 45. Finding it dark 40 px to the right
    // shows that the light pixels come from the card and not from the whole row.
    EXPECT_LT(qGray(image.pixel(int(popupBox.right()) + 40, y)), 100) << "the background beside it";

    // Choosing a suggestion replaces the whole text; the cursor stays.
    QQuickItem* octave = visibleItemsNamed(window()->contentItem(), "cellSuggestion").at(1);
    // Entry 1 of the list checked above is "s'", the upper octave of the typed note.
    QTest::mouseClick(window(), Qt::LeftButton, {}, octave->mapToScene(QPointF(octave->width() / 2, octave->height() / 2)).toPoint());
    EXPECT_TRUE(processEventsUntil([&] { return cell(0, 1, 0, 2) == "s'"; }));
    EXPECT_EQ(field->property("text").toString(), "s'");
    EXPECT_EQ(f().state().cursor, (Cursor{0, 1, 0, 2, std::nullopt}));
    // Clicking in the popup must leave the focus in the field, so the user can go on typing.
    EXPECT_TRUE(field->hasActiveFocus());

    // A pending "-" is written at once and shows no suggestions; a lyric cell never shows them.
    f().editor->select(Cursor{0, 3, 0, 0, std::nullopt});
    f().editor->startEditing(QStringLiteral("-"));
    ASSERT_TRUE(editorAt({0, 3, 0, 0, std::nullopt}));
    EXPECT_EQ(cell(0, 3, 0, 0), "-");
    EXPECT_TRUE(processEventsUntil(
        [&] { return visibleItemsNamed(window()->contentItem(), "cellSuggestion").isEmpty(); }));
    ASSERT_TRUE(open({0, 3, 0, 1, 0}));
    // The condition never holds, so events are processed for the full 100 ms. That gives
    // suggestions time to appear before the check that there are none.
    processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(visibleItemsNamed(window()->contentItem(), "cellSuggestion").isEmpty());
}

TEST_F(ScoreEditing, EveryKeyOfTheTableInNoteAndLyricCells)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool lyric;
        bool empty;
        // Where the cursor goes (none: no cell chosen) and whether editing stays on.
        std::optional<Cursor> cursor;
        // An Escape ends editing; on a note the cell stays selected, on a syllable no cell is left
        // chosen.
        bool editing;
        // The key went on to the field: its own editing left this text.
        std::optional<QString> fieldText;
    };
    const Cursor note{0, 1, 1, 1, std::nullopt};
    const Cursor verse{0, 1, 0, 1, 0};
    // Takes the cursor by value and changes the copy, so `note` and `verse` stay as they are.
    const auto at = [](Cursor c, int beat) { c.beat = beat; return c; };
    // On the sheet the verse lies between voice 0 and voice 1. So from voice 1 Enter goes down to
    // voice 2 and Up reaches the verse, while from the verse Up gives voice 0 and Down gives voice
    // 1. Left, Right and Backspace leave the cell when it is empty; with text they belong to the
    // field.
    const std::vector<Case> cases = {
        {"Tab", Qt::Key_Tab, {}, false, false, at(note, 2), true, {}},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false, true, at(note, 0), true, {}},
        {"Tab lyric", Qt::Key_Tab, {}, true, false, at(verse, 2), true, {}},
        {"Enter", Qt::Key_Return, {}, false, false, Cursor{0, 1, 2, 1, std::nullopt}, true, {}},
        {"pad Enter lyric", Qt::Key_Enter, {}, true, true, Cursor{0, 1, 1, 1, std::nullopt}, true, {}},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, false, true, verse, true, {}},
        {"Down lyric", Qt::Key_Down, {}, true, false, Cursor{0, 1, 1, 1, std::nullopt}, true, {}},
        {"Up", Qt::Key_Up, {}, false, false, verse, true, {}},
        {"Up lyric", Qt::Key_Up, {}, true, true, Cursor{0, 1, 0, 1, std::nullopt}, true, {}},
        {"Right empty", Qt::Key_Right, {}, false, true, at(note, 2), true, {}},
        {"Right over the selection", Qt::Key_Right, {}, false, false, note, true, QStringLiteral("m")},
        {"Right lyric empty", Qt::Key_Right, {}, true, true, at(verse, 2), true, {}},
        {"Left empty", Qt::Key_Left, {}, false, true, at(note, 0), true, {}},
        {"Left over the selection", Qt::Key_Left, {}, true, false, verse, true, QStringLiteral("m")},
        {"Escape", Qt::Key_Escape, {}, false, false, note, false, {}},
        {"Escape lyric", Qt::Key_Escape, {}, true, false, std::nullopt, false, {}},
        {"Backspace empty", Qt::Key_Backspace, {}, false, true, at(note, 0), true, {}},
        {"Backspace lyric empty", Qt::Key_Backspace, {}, true, true, at(verse, 0), true, {}},
        {"Backspace with text", Qt::Key_Backspace, {}, false, false, note, true, QString()},
    };
    show(blank());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Cursor from = c.lyric ? verse : note;
        // The cases share one document and one window, so each starts with no cell chosen,
        // wherever the case before it ended.
        f().editor->select(std::nullopt);
        // Every neighbour holds a text, so an opened editor shows it selected.
        for (int beat = 0; beat < 4; ++beat) {
            f().editor->setText(at(note, beat), QStringLiteral("d"));
            f().editor->setText(at(verse, beat), QStringLiteral("lu"));
        }
        // Written after the loop, which has also filled this cell.
        f().editor->setText(from, c.empty ? QString() : QStringLiteral("m"));
        QQuickItem* field = open(from);
        ASSERT_TRUE(field);
        // Taken with the editor already open, so the comparison covers the key press alone and not
        // the opening.
        const QString before = f().docJson().dump().c_str();
        QTest::keyClick(window(), c.key, c.modifiers);
        // Cases where the key stays with the field. Right and Left just drop the selection and
        // keep "m"; Backspace deletes the selected "m". They skip the document comparison below,
        // since Backspace does change the cell.
        if (c.fieldText) {
            EXPECT_TRUE(processEventsUntil([&] { return field->property("text").toString() == *c.fieldText; }));
            EXPECT_EQ(f().state().cursor, from);
            EXPECT_TRUE(f().state().editing);
            continue;
        }
        EXPECT_EQ(f().state().cursor, c.cursor);
        EXPECT_EQ(f().state().editing, c.editing);
        EXPECT_EQ(QString(f().docJson().dump().c_str()), before) << "no cell changed";
        if (c.editing && c.cursor) {
            QQuickItem* next = editorAt(*c.cursor);
            ASSERT_TRUE(next);
            // The next cell opens with its text selected.
            EXPECT_EQ(next->property("selectedText").toString(), next->property("text").toString());
            // Along the same row the next cell was filled with "d" or "lu", so its text must not
            // be empty. Without this, an empty selection equal to an empty text would pass the
            // check above. A cell in another row may well be empty.
            if (c.cursor->voice == from.voice && c.cursor->verse == from.verse)
                EXPECT_FALSE(next->property("text").toString().isEmpty());
        } else {
            EXPECT_TRUE(editorGone());
        }
    }
}

namespace {

// The entries of a shown `SorelMenu`, in order.
QList<QQuickItem*> menuItems(QObject* menu)
{
    QList<QQuickItem*> items;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        // The menu is reached by name through the meta-object. Tests address an entry by its
        // position in the returned list, so the order must be that of the menu.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        items.append(item);
    }
    return items;
}

// The menu a submenu's entry opens (a pointer to a type this test does not know, read as the QObject it is).
QObject* subMenu(QQuickItem* item)
{
    const QVariant menu = item->property("subMenu");
    // An entry without a submenu property of a QObject pointer type gives null, and the variant is
    // then not read.
    if (!(menu.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    // The variant holds the pointer itself, so `constData()` is the address of a pointer and is
    // dereferenced once. The flag tested above is what permits reading it as a QObject pointer.
    return *static_cast<QObject* const*>(menu.constData());
}

// The check marks in menu order, so one comparison shows both which entries are marked and that no
// other is.
QList<bool> radioMarks(QObject* menu)
{
    QList<bool> marks;
    for (QQuickItem* item : menuItems(menu))
        marks.append(item->property("marked").toBool());
    return marks;
}

} // namespace

TEST_F(ScoreEditing, TheMeasureMenuOfTheThirdMeasureRunsEachEntryAsOneStep)
{
    show(blank());
    // Third measure, voice 1, second beat. The menu opened below belongs to the same measure, and
    // its fermata entry names the selected beat, counted from 1: "temps 2".
    f().select(0, 2, 1, 1);
    QQuickItem* anchor = findItem(scene_.root(), QStringLiteral("measureMenuAnchor2"));
    ASSERT_TRUE(anchor);
    QObject* menu = anchor->property("menu").value<QObject*>();
    QPoint label = anchor->mapToScene(QPointF(anchor->width() / 2, anchor->height() / 2)).toPoint();
    // A measure added or removed lays the strips out again, with new anchors.
    const auto openMenu = [&] {
        // Lets the layout settle for 50 ms before the anchor is looked up. `anchor`, `menu` and
        // `label` are then renewed together, since pointers kept from before a change may refer to
        // deleted items.
        processEventsUntil([] { return false; }, 50);
        anchor = findItem(scene_.root(), QStringLiteral("measureMenuAnchor2"));
        menu = anchor->property("menu").value<QObject*>();
        label = anchor->mapToScene(QPointF(anchor->width() / 2, anchor->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, {}, label);
        return processEventsUntil([&] { return menu->property("opened").toBool(); }, 5000);
    };
    const auto close = [&] {
        // An entry run through its signal is not clicked, so the menu may still be open; it is
        // closed only if it is.
        if (menu->property("visible").toBool())
            QMetaObject::invokeMethod(menu, "close");
        return processEventsUntil([&] { return !menu->property("visible").toBool(); }, 5000);
    };

    // The menus of the second system act on it.
    QQuickItem* second = findItem(findItem(scene_.root(), QStringLiteral("layer1")), QStringLiteral("measureMenuAnchor0"));
    ASSERT_TRUE(second);
    // The same anchor name exists in both layers, so it is searched for inside "layer1".
    EXPECT_EQ(second->property("system").toInt(), 1);

    // The label, its tooltip, and a second click that closes the menu.
    EXPECT_EQ(anchor->property("model").value<QObject*>()->property("tooltip").toString(),
              "Mesure 3 : temps, renvois, tonalité…");
    ASSERT_TRUE(openMenu());
    QList<QQuickItem*> top = menuItems(menu);
    ASSERT_EQ(top.size(), 11);
    EXPECT_EQ(top[4]->property("text").toString(), "Point d'orgue sur le temps 2");
    // The entries stand for 1 to 12 beats, so the mark at index 3 is the measure's present 4
    // beats.
    EXPECT_EQ(radioMarks(subMenu(top[0])),
              (QList<bool>{false, false, false, true, false, false, false, false, false, false, false, false}));
    EXPECT_TRUE(subMenu(top[0]) && menuItems(subMenu(top[0]))[3]->property("radio").toBool());
    // The click lands on the label while its menu is open. It must close the menu, not close it
    // and open it again.
    QTest::mouseClick(window(), Qt::LeftButton, {}, label);
    EXPECT_TRUE(processEventsUntil([&] { return !menu->property("visible").toBool(); }));

    // Every leaf entry, chosen in the menu as shown: one undo step, and the marks follow the document.
    struct Leaf {
        int top;
        // Position inside the submenu, or -1 when the top entry itself is the one to run.
        int sub;
        std::function<bool(const SolfaMeasure&)> holds;
    };
    // The steps build on each other in one measure, so their order matters. DS is set before DC,
    // which replaces it. The measure is cut to 2 beats first, and the fermata on beat index 1
    // still fits in it.
    const std::vector<Leaf> leaves = {
        {0, 1, [](const SolfaMeasure& m) { return m.bc == 2; }},
        {1, 0, [](const SolfaMeasure& m) { return m.segno == u"S"; }},
        {1, 2, [](const SolfaMeasure& m) { return m.jump == u"DS"; }},
        {1, 1, [](const SolfaMeasure& m) { return m.jump == u"DC"; }},
        {1, 3, [](const SolfaMeasure& m) { return m.fine; }},
        {2, 2, [](const SolfaMeasure& m) { return m.volta == 2; }},
        {3, 10, [](const SolfaMeasure& m) { return m.keyChange == u"A"; }},
        {4, -1, [](const SolfaMeasure& m) { return m.fermatas == QList<int>{1}; }},
        {5, 2, [](const SolfaMeasure& m) { return m.barline == u"end"; }},
    };
    // Reads the document again on each call, as each step may change the measure.
    const auto measure = [&]() -> const SolfaMeasure& { return f().doc().systems[0].measures[2]; };
    for (const Leaf& leaf : leaves) {
        // Names the entry in a failure as top × 100 + sub: {1, 2} is 102 and {4, -1} is 399.
        SCOPED_TRACE(leaf.top * 100 + leaf.sub);
        ASSERT_TRUE(openMenu());
        QQuickItem* item = menuItems(menu)[leaf.top];
        if (leaf.sub >= 0)
            item = menuItems(subMenu(item))[leaf.sub];
        const int steps = f().editor->undoDepth();
        QMetaObject::invokeMethod(item, "triggered");
        EXPECT_EQ(f().editor->undoDepth(), steps + 1);
        EXPECT_TRUE(leaf.holds(measure()));
        // Closed and opened again, so the mark is read from a menu shown after the change.
        ASSERT_TRUE(close());
        ASSERT_TRUE(openMenu());
        if (leaf.sub >= 0)
            EXPECT_TRUE(menuItems(subMenu(menuItems(menu)[leaf.top]))[leaf.sub]->property("marked").toBool());
        ASSERT_TRUE(close());
    }
    ASSERT_TRUE(openMenu());
    top = menuItems(menu);
    EXPECT_EQ(top[0]->property("text").toString(), "Temps : 2");
    EXPECT_EQ(top[2]->property("text").toString(), "2e fois");
    EXPECT_EQ(top[3]->property("text").toString(), "Tonalité : Do = A");
    // Segno, DC and Fine are marked; DS is not, because a measure holds one jump and DC came last.
    EXPECT_EQ(radioMarks(subMenu(top[1])), (QList<bool>{true, true, false, true}));
    ASSERT_TRUE(close());

    // Entries 8 and 9 each add a measure and entry 10 removes one, so the system goes from 4 to 5,
    // 6 and back to 5. Each is one undo step.
    for (const int entry : {8, 9, 10}) {
        ASSERT_TRUE(openMenu());
        const int steps = f().editor->undoDepth();
        const int before = int(f().doc().systems[0].measures.size());
        QMetaObject::invokeMethod(menuItems(menu)[entry], "triggered");
        EXPECT_EQ(f().editor->undoDepth(), steps + 1);
        EXPECT_EQ(int(f().doc().systems[0].measures.size()), before + (entry == 10 ? -1 : 1));
    }
}

namespace {

// The grid's mark labels of one system, with the tooltip each one shows once the pointer rests on it.
struct MarkLabelsOf {
    QQuickItem* root;
    // Null when the row has no label with that index, which the tests use to check that a label is
    // gone.
    QQuickItem* at(int index) const { return findItem(root, QStringLiteral("markLabel%1").arg(index)); }
    QString tooltipOf(QQuickWindow* window, int index) const
    {
        QQuickItem* label = at(index);
        if (!label)
            return {};
        // A real pointer move, as the tooltip opens on hovering.
        QTest::mouseMove(window, label->mapToScene(QPointF(label->width() / 2, label->height() / 2)).toPoint());
        QObject* tip = label->findChild<QObject*>(QStringLiteral("markTip"));
        // An empty text comes back when the tooltip does not open within five seconds, so the
        // caller's comparison fails instead of reading a tooltip that is not shown.
        const bool shown = tip && processEventsUntil([&] { return tip->property("opened").toBool(); }, 5000);
        const QString text = shown ? tip->property("text").toString() : QString();
        // Takes the pointer off the label, so the next call enters its label afresh.
        QTest::mouseMove(window, QPoint(990, 690));
        return text;
    }
};

// System marks on two beats of the third measure, with an articulation for all voices (a cell mark, so no label),
// a free text and a code the table does not know.
std::shared_ptr<SolfaDoc> marked()
{
    auto doc = blank();
    // The fields are beat, code, voice and free text. Six marks give five labels: f, allegro,
    // Refrain and zz on the first beat as 0 to 3, then p as 4. From the third mark on, the index
    // of a label is therefore one less than that of its mark.
    doc->systems[0].measures[2].marks = {
        SolfaMark{0, QStringLiteral("f"), std::nullopt, std::nullopt},
        SolfaMark{0, QStringLiteral("allegro"), std::nullopt, std::nullopt},
        SolfaMark{0, QStringLiteral("staccato"), std::nullopt, std::nullopt},
        SolfaMark{0, QStringLiteral("text"), std::nullopt, QStringLiteral("Refrain")},
        SolfaMark{0, QStringLiteral("zz"), std::nullopt, std::nullopt},
        SolfaMark{1, QStringLiteral("p"), std::nullopt, std::nullopt}};
    return doc;
}

} // namespace

TEST_F(ScoreEditing, AReadOnlyGridShowsPlainLabelsWithoutMenusAndMarkLabelsWithoutRemoval)
{
    const ThemeFonts fonts;
    auto doc = marked();
    RenderedScene scene = renderQml(R"(import QtQuick
        import LaSorel
        Item {
            SolfaSystemGrid { id: grid; objectName: "grid"; width: 1000; height: implicitHeight }
            SolfaEditingLayer { objectName: "layer"; grid: grid; anchors.fill: grid }
        })", QSize(1000, 400));
    auto* grid = qobject_cast<app::SolfaSystemGrid*>(findItem(scene.root(), QStringLiteral("grid")));
    ASSERT_TRUE(grid);
    // The document is given straight to the grid and no controller is set, which is what makes the
    // sheet read-only: the editing layer has nothing to edit with.
    grid->setDocument(doc, 1, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    ASSERT_TRUE(processEventsUntil([&] { return grid->paintCount() > 0; }));
    // Gives menu anchors 100 ms to appear, so finding none is more than being too early.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(findItem(scene.root(), QStringLiteral("measureMenuAnchor0")), nullptr);
    EXPECT_EQ(findItem(scene.root(), QStringLiteral("measureMenuAnchor2")), nullptr);

    // Its mark labels tell what they are, with no removal to offer.
    const MarkLabelsOf labels{scene.root()};
    ASSERT_TRUE(processEventsUntil([&] { return labels.at(4) != nullptr; }));
    const SolfaMarkDef* forte = solfaMarkDef(QStringLiteral("f"));
    // Label and description alone; in the editable grid the same tooltip ends with "Clic droit :
    // retirer".
    EXPECT_EQ(labels.tooltipOf(scene.view.get(), 0), forte->label + " — " + forte->description);
    EXPECT_EQ(labels.tooltipOf(scene.view.get(), 2), "Texte");
}

TEST_F(ScoreEditing, TheChordDialogWritesAValidChordAndKeepsAWrongOneOut)
{
    show(blank());
    // The chosen beat decides where the chord goes: index 1 here, the key that `chord` looks up
    // below.
    f().select(0, 2, 0, 1);
    QQuickItem* anchor = findItem(scene_.root(), QStringLiteral("measureMenuAnchor2"));
    ASSERT_TRUE(anchor);
    QObject* menu = anchor->property("menu").value<QObject*>();
    // The dialog's field: visible exactly while the dialog is shown.
    QQuickItem* dialog = nullptr;
    const auto openDialog = [&] {
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          anchor->mapToScene(QPointF(anchor->width() / 2, anchor->height() / 2)).toPoint());
        if (!processEventsUntil([&] { return menu->property("opened").toBool(); }, 5000))
            return false;
        // Entry 6 of the measure menu opens the chord dialog.
        QMetaObject::invokeMethod(menuItems(menu)[6], "triggered");
        return processEventsUntil([&] {
            // The field is looked up from the window's content item on each turn, as the dialog is
            // shown over the scene and may not exist before its first opening.
            QQuickItem* field = findItem(window()->contentItem(), QStringLiteral("chordField"));
            dialog = field;
            return field && field->isVisible() && field->hasActiveFocus();
        }, 5000);
    };
    const auto chord = [&]() -> std::optional<QString> {
        const auto& chords = f().doc().systems[0].measures[2].chords;
        // Chords are stored by beat index. A beat without an entry has no chord, which is given
        // back as no value and is not the same as an empty text.
        const auto found = chords.find(1);
        return found == chords.end() ? std::nullopt : std::optional(found->second);
    };
    const auto typeChord = [&](const QString& text) {
        // The dialog opens with the beat's present chord, so it is selected and deleted before the
        // new text is sent.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    };

    for (const char* valid : {"Am7", "Sol"}) {
        ASSERT_TRUE(openDialog()) << valid;
        // The two spaces at the end must not reach the document, which is compared with the bare
        // chord. Both the letter name "Am7" and the French name "Sol" are accepted.
        typeChord(QString::fromUtf8(valid) + QStringLiteral("  "));
        // Taken after the typing, so the one step counted below comes from Return.
        const int steps = f().editor->undoDepth();
        QTest::keyClick(window(), Qt::Key_Return);
        EXPECT_TRUE(processEventsUntil([&] { return chord() == QString::fromUtf8(valid); })) << valid;
        EXPECT_EQ(f().editor->undoDepth(), steps + 1);
        EXPECT_TRUE(processEventsUntil([&] { return !dialog->isVisible(); }));
    }

    // Not a chord: the message, the dialog open, nothing written; Escape then leaves the chord as it was.
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(dialog->property("text").toString(), "Sol");
    typeChord(QStringLiteral("XZ"));
    const int steps = f().editor->undoDepth();
    QTest::keyClick(window(), Qt::Key_Return);
    QQuickItem* error = findItem(window()->contentItem(), QStringLiteral("chordError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(processEventsUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->property("text").toString(), "Accord non reconnu (ex. : G, Am7, D/F#, Bb, Sol, Rém)");
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(chord(), "Sol");
    // Neither the refused Return nor the Escape has added a step.
    EXPECT_EQ(f().editor->undoDepth(), steps);

    // The unchanged chord confirmed writes nothing; a cleared field removes it.
    ASSERT_TRUE(openDialog());
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !dialog->isVisible(); }));
    // Compared with the same `steps` as before: confirming the chord unchanged must not leave an
    // undo step that does nothing.
    EXPECT_EQ(f().editor->undoDepth(), steps);
    ASSERT_TRUE(openDialog());
    // A single space is trimmed to nothing, so it removes the chord as a cleared field does, in
    // one undo step.
    typeChord(QStringLiteral(" "));
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return chord() == std::nullopt; }));
    EXPECT_EQ(f().editor->undoDepth(), steps + 1);
}

TEST_F(ScoreEditing, EveryMarkOfTheTableIsPlacedAndRemovedFromThePanel)
{
    // The panel is shown without a grid, so the fixture's members are set here and `show` is not
    // used. The controller still comes first, as the scene points to it.
    f_ = std::make_unique<EditorFixture>(blank());
    scene_ = renderQml(R"(import QtQuick
        import LaSorel
        SolfaMarksPanel { height: 700 })", QSize(320, 700),
                       {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(f_->editor.get())}});
    QQuickItem* subtitle = findItem(scene_.root(), QStringLiteral("marksSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->property("text").toString(), "Choisissez une case de note : l'indication se pose sur son temps.");
    const auto chip = [&](const QString& code) { return findItem(scene_.root(), QStringLiteral("markChip_") + code); };
    ASSERT_TRUE(chip(QStringLiteral("ff")));
    // Without a chosen cell there is no beat to put a mark on, so the chips are disabled.
    EXPECT_FALSE(chip(QStringLiteral("ff"))->isEnabled());

    // The second measure of the second system is measure 6.
    f().select(1, 1, 1, 2);
    // Four measures of the first system and the second one here make 6. Beat index 2 reads "temps
    // 3" and voice 1 is A.
    EXPECT_EQ(subtitle->property("text").toString(), "Mesure 6, temps 3 · voix A");
    const auto press = [&](const QString& code) { QMetaObject::invokeMethod(chip(code), "pressed"); };
    const auto at = [&]() -> const SolfaMeasure& { return f().doc().systems[1].measures[1]; };
    // Goes through the table itself, so a mark added to it later is tested too and must have its
    // chip.
    for (const SolfaMarkDef& def : solfaMarkTable()) {
        SCOPED_TRACE(def.code.toStdString());
        ASSERT_TRUE(chip(def.code));
        EXPECT_TRUE(chip(def.code)->isEnabled());
        const int steps = f().editor->undoDepth();
        press(def.code);
        EXPECT_EQ(f().editor->undoDepth(), steps + 1);
        // A fermata is kept in the measure's own list of beats and not among its marks.
        if (def.code == u"fermata") {
            EXPECT_EQ(at().fermatas, QList<int>{2});
        } else {
            // An articulation or an ornament belongs to the chosen voice, here 1; a mark of
            // another kind applies to the whole system and is stored without a voice.
            const bool own = def.kind == SolfaMarkKind::articulation || def.kind == SolfaMarkKind::ornament;
            EXPECT_EQ(at().marks, (QList<SolfaMark>{SolfaMark{2, def.code, own ? std::optional(1) : std::nullopt, {}}}));
        }
        EXPECT_TRUE(chip(def.code)->property("selected").toBool());
        // The same chip takes the mark away again. The measure must be empty afterwards, as the
        // next turn expects its own mark to be the only one.
        press(def.code);
        EXPECT_TRUE(at().marks.isEmpty());
        EXPECT_TRUE(at().fermatas.isEmpty());
        EXPECT_FALSE(chip(def.code)->property("selected").toBool());
        EXPECT_EQ(f().doc().tempo, 90) << "away from the first beat the tempo stays";
    }

    // On the score's first beat a tempo word sets the tempo, placed and removed alike.
    f().select(0, 0, 0, 0);
    press(QStringLiteral("adagio"));
    EXPECT_EQ(f().doc().tempo, 70);
    // A different tempo in between makes the removal visible: if it left the tempo alone, 100
    // would remain instead of 70.
    f().editor->setTempo(100);
    press(QStringLiteral("adagio"));
    EXPECT_TRUE(f().doc().systems[0].measures[0].marks.isEmpty());
    EXPECT_EQ(f().doc().tempo, 70);

    // The measure list: a fermata, then the marks with their beat and voice, each removable.
    f().select(0, 0, 1, 2);
    press(QStringLiteral("fermata"));
    press(QStringLiteral("staccato"));
    press(QStringLiteral("mf"));
    QQuickItem* first = nullptr;
    // The assignment inside the condition is intended: it keeps the item found on the turn that
    // ends the wait.
    ASSERT_TRUE(processEventsUntil([&] { return (first = findItem(scene_.root(), QStringLiteral("measureMark0"))); }));
    // The fermata comes first and the marks follow in the order placed. The staccato names its
    // voice A, while "mf", a system mark, shows just its beat.
    EXPECT_EQ(first->property("label").toString(), "𝄐 temps 3");
    EXPECT_EQ(findItem(scene_.root(), QStringLiteral("measureMark1"))->property("label").toString(), "·  t.3 · A");
    EXPECT_EQ(findItem(scene_.root(), QStringLiteral("measureMark2"))->property("label").toString(), "mf  t.3");
    QMetaObject::invokeMethod(first, "pressed");
    EXPECT_TRUE(f().doc().systems[0].measures[0].fermatas.isEmpty());
    EXPECT_EQ(f().doc().systems[0].measures[0].marks.size(), 2);
    // With the fermata gone the list has moved up, so entry 0 is now the staccato. Removing it
    // leaves "mf".
    QMetaObject::invokeMethod(findItem(scene_.root(), QStringLiteral("measureMark0")), "pressed");
    EXPECT_EQ(f().doc().systems[0].measures[0].marks.size(), 1);

    // A free text goes on the chosen beat; the same text again removes it.
    QQuickItem* field = findItem(scene_.root(), QStringLiteral("marksFreeText"));
    ASSERT_TRUE(field);
    // The spaces around the word must be trimmed before it is stored, and the field is emptied
    // afterwards.
    field->setProperty("text", QStringLiteral("  Refrain "));
    QMetaObject::invokeMethod(scene_.root(), "addText");
    // Like a system mark, the text has a beat and no voice, although a cell of voice A is
    // selected.
    EXPECT_EQ(f().doc().systems[0].measures[0].marks.last(),
              (SolfaMark{2, QStringLiteral("text"), std::nullopt, QStringLiteral("Refrain")}));
    EXPECT_EQ(field->property("text").toString(), "");
}

TEST_F(ScoreEditing, TheGridsMarkLabelsTellWhatTheyAreAndARightClickRemovesOne)
{
    show(marked());
    auto* grid = qobject_cast<app::SolfaSystemGrid*>(findItem(scene_.root(), QStringLiteral("grid0")));
    const MarkLabelsOf labels{scene_.root()};
    ASSERT_TRUE(processEventsUntil([&] { return labels.at(4) != nullptr; }));
    EXPECT_EQ(labels.at(5), nullptr) << "the articulation is a cell mark, not a label of the row";

    // Each label lies over its drawn text, left to right from its beat, 6 px apart.
    const QImage shot = scene_.grab();
    // The place the grid's own layout gives to the marks of measure index 2 on each beat. The
    // labels are separate items, so they must follow this geometry to lie over what the grid
    // paints.
    const QRectF beat0 = grid->layout()->marksRect(2, 0, grid->width());
    const QRectF beat1 = grid->layout()->marksRect(2, 1, grid->width());
    EXPECT_DOUBLE_EQ(labels.at(0)->x(), beat0.left() + 2);
    // Stops before label 4, which belongs to the second beat and starts from that beat's left edge
    // instead of following label 3.
    for (int i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(labels.at(i)->x(), labels.at(i - 1)->x() + labels.at(i - 1)->width() + 6) << i;
    EXPECT_DOUBLE_EQ(labels.at(4)->x(), beat1.left() + 2);
    for (int i = 0; i < 5; ++i) {
        const QRect box = labels.at(i)->mapRectToScene(QRectF(0, 0, labels.at(i)->width(), labels.at(i)->height())).toRect();
        int ink = 0;
        // Counts dark pixels under the label in the drawn frame. More than three means that some
        // text is painted there, so the label is not lying over an empty part of the row.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ink += qGray(shot.pixel(x, y)) < 120;
        EXPECT_GT(ink, 3) << "label " << i;
    }

    // The row's label and description, "Texte" without a row, then the removal hint.
    const SolfaMarkDef* forte = solfaMarkDef(QStringLiteral("f"));
    const SolfaMarkDef* allegro = solfaMarkDef(QStringLiteral("allegro"));
    EXPECT_EQ(labels.tooltipOf(window(), 0), forte->label + " — " + forte->description + " — Clic droit : retirer");
    EXPECT_EQ(labels.tooltipOf(window(), 1), allegro->label + " — " + allegro->description + " — Clic droit : retirer");
    // Label 2 is the free text and label 3 the unknown code; neither has a row in the table to
    // take a description from.
    EXPECT_EQ(labels.tooltipOf(window(), 2), "Texte — Clic droit : retirer");
    EXPECT_EQ(labels.tooltipOf(window(), 3), "Texte — Clic droit : retirer");

    // A left click removes nothing; a right click removes that mark alone, as one step, and the next label moves up.
    const auto centre = [&](int i) {
        return labels.at(i)->mapToScene(QPointF(labels.at(i)->width() / 2, labels.at(i)->height() / 2)).toPoint();
    };
    const auto marks = [&] { return f().doc().systems[0].measures[2].marks; };
    const int steps = f().editor->undoDepth();
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre(1));
    // All six marks are still there, the staccato without a label included.
    EXPECT_EQ(marks().size(), 6);
    const double allegroLeft = labels.at(1)->x();
    QTest::mouseClick(window(), Qt::RightButton, {}, centre(1));
    EXPECT_EQ(f().editor->undoDepth(), steps + 1);
    // A fresh copy of the starting marks, from which the test removes the same ones by hand.
    // Comparing whole lists shows that the others kept their order and content.
    QList<SolfaMark> left = marked()->systems[0].measures[2].marks;
    left.removeAt(1);
    EXPECT_EQ(marks(), left);
    // The free text must take the exact place of the removed "allegro". The wait is needed before
    // the next click, which uses the new positions.
    ASSERT_TRUE(processEventsUntil([&] { return labels.at(4) == nullptr && labels.at(1) && labels.at(1)->x() == allegroLeft; }));
    EXPECT_EQ(labels.tooltipOf(window(), 1), "Texte — Clic droit : retirer");

    // The unknown code goes the same way.
    QTest::mouseClick(window(), Qt::RightButton, {}, centre(2));
    // Label 2 is now "zz", but its mark is at index 3: f, staccato, Refrain, zz, p. The staccato
    // counts among the marks and not among the labels, so a removal that used the label's index
    // would take the wrong mark.
    left.removeAt(3);
    EXPECT_EQ(marks(), left);
    EXPECT_EQ(f().editor->undoDepth(), steps + 2);
}
