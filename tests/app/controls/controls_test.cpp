/*
 * Checks the shared QML controls from the outside: a test renders a small page, drives it with
 * real mouse and key events or by calling its QML functions, and reads the outcome back through Qt
 * properties and grabbed pixels. Items are looked up by objectName, so those names are part of
 * what the tests rely on. Popups, delegates and repaints arrive over several event loop passes, so
 * such results are polled with processEventsUntil, while plain property changes are checked at
 * once. Some tests also write screenshots to the build directory, after the checks that the
 * picture is ready.
 */
#include "app/services/system_fonts.h"
#include "core/controllers/markup/song_text_controller.h"
#include "core/models/theme/sorel_colors.h"
#include "core/services/interface_state/interface_state.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/category_scope.h"
#include "ui/color_dialog_state.h"
#include "ui/markup_choices.h"
#include "ui/theme.h"

#include <QDir>
#include <QFont>
#include <QHash>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Gives scene coordinates, which QTest mouse functions expect when they are sent to a window. An
// item 300 wide and 40 high at the scene's origin gives (150, 20). A null item gives (0, 0), so a
// click would land in the window's corner instead of crashing.
QPoint centreOf(QQuickItem* item)
{
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
}

// Searched from the window's content item, so that the contents of popups are found too.
QQuickItem* find(const test::RenderedScene& scene, const char* name)
{
    return test::findItem(scene.view->contentItem(), QString::fromLatin1(name));
}

// False both for an item that does not exist yet and for one that is hidden, so it can be polled
// while a popup is still being built. isVisible() also takes the ancestors into account, so an
// item inside a closed popup or hidden page does not count as shown.
bool shown(const test::RenderedScene& scene, const char* name)
{
    QQuickItem* found = find(scene, name);
    return found && found->isVisible();
}

// For items that must exist already. EXPECT is used because ASSERT returns void and cannot stand
// in a function with a result, so a missing item is reported by name and the test goes on with a
// null pointer. Callers that use the pointer heavily assert it themselves.
QQuickItem* item(const test::RenderedScene& scene, const char* name)
{
    QQuickItem* found = find(scene, name);
    EXPECT_TRUE(found) << name;
    return found;
}

// result tells three outcomes apart: the string "none" while nothing was reported, a colour after
// accepting, and null after cancelling. The parameters of open() are untyped, so C++ has to pass
// them as QVariant for invokeMethod to find the function.
const QByteArray kDialog = R"(
import QtQuick
import QtQuick.Controls
import LaSorel.Ui
Item {
    id: page
    property var result: "none"
    ColorDialog { id: dialog; objectName: "colorDialog" }
    function open(color, alpha) { dialog.pickColor(color, alpha, (picked) => page.result = picked) }
}
)";

// A dialog is a popup, which is a QObject but not a QQuickItem, so it is looked up in the object
// tree rather than with find(). The state it exposes lets a test read and change the colour
// without going through the fields.
ui::ColorDialogState* dialogState(const test::RenderedScene& scene)
{
    auto* dialog = scene.root()->findChild<QObject*>(u"colorDialog"_s);
    return dialog ? dialog->property("state").value<ui::ColorDialogState*>() : nullptr;
}

// Key events sent to a window go to the item with active focus, hence the focus first. The old
// text is emptied through the property, then the characters come one key at a time so that the
// field reacts to each intermediate text. toLatin1() gives 0 for a character outside Latin-1, so
// the text must stay within that set.
void typeInto(QQuickWindow* window, QQuickItem* field, const QString& text)
{
    field->forceActiveFocus();
    field->setProperty("text", QString());
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

TEST(ColorDialog, OpensOpaqueWithoutAlphaAndReturnsTheEditedColour)
{
    auto scene = test::renderQml(kDialog, {700, 600});
    ASSERT_TRUE(scene.root());
    // The colour passed in is half transparent (alpha 0x80) while alpha is refused, so the state
    // must raise it to 0xFF and show six digits instead of eight.
    QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QColor::fromRgba(0x80FFA500)), Q_ARG(QVariant, false));
    ui::ColorDialogState* state = dialogState(scene);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->argb(), 0xFFFFA500u);
    EXPECT_EQ(state->hexText(), "FFA500");
    // The state is filled as soon as open() returns, but the buttons exist on screen only once the
    // popup is up. Clicking before that would miss them.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(scene, "acceptColor"); }));
    QQuickItem* advanced = item(scene, "tabAdvanced");
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(advanced));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(scene, "hexField"); }));

    // Typed text changes the colour and stays as typed.
    QQuickItem* hex = item(scene, "hexField");
    // The leading # and the lower case letters are accepted and left alone while the field has the
    // focus, although the dialog itself writes upper case without #, as the later "5A5BCF" shows.
    typeInto(scene.view.get(), hex, u"#2b5bcf"_s);
    EXPECT_EQ(state->argb(), 0xFF2B5BCFu);
    EXPECT_EQ(hex->property("text").toString(), "#2b5bcf");

    // A channel field being typed in is not rewritten although every keystroke changes the colour.
    QQuickItem* red = item(scene, "channelField16");
    typeInto(scene.view.get(), red, u"9"_s);
    EXPECT_EQ(channelOf(state->argb(), 16), 9);
    // The second key continues the text "9" to "90". Were the field rewritten or reselected after
    // the first key, this one would not give 90. In hexadecimal 90 is 5A, and the hex field, which
    // has lost the focus, is rewritten to 5A5BCF.
    QTest::keyClick(scene.view.get(), '0');
    EXPECT_EQ(channelOf(state->argb(), 16), 90);
    EXPECT_EQ(red->property("text").toString(), "90");
    EXPECT_EQ(hex->property("text").toString(), "5A5BCF") << "a channel rewrites the hexadecimal text";
    // The text becomes "900", above the channel's range of 0 to 255. The colour takes the limit
    // while the typed text is kept, so the user can go on correcting it.
    QTest::keyClick(scene.view.get(), '0');
    EXPECT_EQ(channelOf(state->argb(), 16), 255) << "900 is 255";
    EXPECT_EQ(red->property("text").toString(), "900");

    // The green field, not focused, follows.
    EXPECT_EQ(item(scene, "channelField8")->property("text").toString(), "91");
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(item(scene, "acceptColor")));
    // The type is awaited rather than a value, since result holds a string until the callback
    // delivers a colour. The expected colour combines the edits: red 255 from the channel field,
    // green 5B and blue CF from the hexadecimal text.
    ASSERT_TRUE(test::processEventsUntil([&] { return scene.root()->property("result").typeId() == QMetaType::QColor; }));
    EXPECT_EQ(scene.root()->property("result").value<QColor>().rgba(), 0xFFFF5BCFu);
}

TEST(ColorDialog, CancelGivesNothingAndSwatchesKeepTheTransparency)
{
    auto scene = test::renderQml(kDialog, {700, 600});
    ASSERT_TRUE(scene.root());
    QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QColor::fromRgba(0x80FFFFFF)), Q_ARG(QVariant, true));
    ui::ColorDialogState* state = dialogState(scene);
    ASSERT_TRUE(state);
    // With alpha allowed the text has eight digits, and the alpha pair comes first.
    EXPECT_EQ(state->hexText(), "80FFFFFF");
    // The swatch is opaque red, yet just its red, green and blue are taken: 0xFFFF0000 picked at
    // alpha 0x80 gives 0x80FF0000.
    state->pick(QColor::fromRgba(0xFFFF0000));
    EXPECT_EQ(state->argb(), 0x80FF0000u) << "the edited half transparency stays";
    // The transparent swatch is the exception to keeping the opacity: it sets alpha to 0 as well.
    state->pick(Qt::transparent);
    EXPECT_EQ(state->argb(), 0x00000000u);
    // Keeping an alpha of 0 would give 0x0000FF00, an invisible green, so that a pick would seem
    // to do nothing. From full transparency a pick therefore returns to full opacity.
    state->pick(QColor::fromRgba(0xFF00FF00));
    EXPECT_EQ(state->argb(), 0xFF00FF00u);
    // The alpha is now 0xFF from the previous pick, so the initial white comes back opaque and not
    // at the 0x80 it was opened with.
    state->pick(state->initial());
    EXPECT_EQ(state->argb(), 0xFFFFFFFFu) << "back to the initial colour, at the present opacity";
    const QVariantList standard = state->standardSwatches();
    // Asserted because the first entry is read right after. With alpha allowed, that entry is the
    // transparent swatch.
    ASSERT_EQ(standard.size(), 10);
    EXPECT_EQ(standard[0].toMap()["hex"].toString(), "00000000");

    ASSERT_TRUE(test::processEventsUntil([&] { return shown(scene, "cancelColor"); }));
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(item(scene, "cancelColor")));
    // Cancelling still calls the callback, with null. A null variant turns into an empty string,
    // which differs from "none", so the wait ends when the call has arrived.
    ASSERT_TRUE(test::processEventsUntil([&] { return scene.root()->property("result").toString() != "none"; }));
    EXPECT_TRUE(scene.root()->property("result").isNull());
}

TEST(CommonControls, ClearButtonTakesNoSpaceUntilThereIsText)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            id: root
            property int cleared: 0
            InstantPressScope { }
            RoundSearchField {
                objectName: "search"; width: 300
                suffix: ClearFieldButton { onCleared: root.cleared++ }
            }
        })", {400, 100});
    ASSERT_TRUE(scene.root());
    QQuickItem* search = item(scene, "search");
    QQuickItem* clear = item(scene, "clearFieldButton");
    // item() merely records a failure, so both pointers are asserted before they are used.
    ASSERT_TRUE(search && clear);
    EXPECT_FALSE(clear->isVisible());
    // Being invisible is not enough for the layout: a hidden button that kept its width would
    // leave a blank strip at the end of the field.
    EXPECT_EQ(clear->width(), 0);
    search->forceActiveFocus();
    QTest::keyClick(scene.view.get(), 'a');
    EXPECT_TRUE(clear->isVisible());
    EXPECT_GT(clear->width(), 0);
    // One click has to do four things: empty the field, emit cleared once, give the focus back and
    // hide the button again. The focus matters because a click on a button could otherwise leave
    // the user typing nowhere.
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(clear));
    EXPECT_EQ(search->property("text").toString(), "");
    EXPECT_EQ(scene.root()->property("cleared").toInt(), 1);
    EXPECT_TRUE(search->hasActiveFocus()) << "the caret is back in the field";
    EXPECT_FALSE(clear->isVisible());
}

TEST(CommonControls, AsyncViewShowsTheErrorOverAnEarlierValue)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        AsyncView {
            width: 400; height: 300
            delegate: Text { objectName: "shown"; property var value; text: value }
        })", {400, 300});
    ASSERT_TRUE(scene.root());
    // Read anew on each call, so that every step below sees the state that follows from the
    // properties set so far. The steps establish the precedence: an error wins over a value, and a
    // value wins over loading.
    auto shows = [&] { return scene.root()->property("shows").toString(); };
    EXPECT_EQ(shows(), "loading");
    // The value is set before hasValue, so the page never claims to have a value while it is still
    // unset. The separate flag is what switches the state from "loading" to "value".
    scene.root()->setProperty("value", u"Psaume 23"_s);
    scene.root()->setProperty("hasValue", true);
    EXPECT_EQ(shows(), "value");
    // The state switches at once, but the delegate that draws it may be created later, so its item
    // is awaited.
    ASSERT_TRUE(test::processEventsUntil([&] { return find(scene, "shown") != nullptr; }));
    EXPECT_EQ(find(scene, "shown")->property("text").toString(), "Psaume 23");
    scene.root()->setProperty("loading", true);
    EXPECT_EQ(shows(), "value") << "a reload keeps the page";
    // The value and the loading flag are both still set here, which makes this the strictest case:
    // the error must win over the two. The title is a fixed sentence, while the message carries
    // the error's own text.
    scene.root()->setProperty("error", u"Base illisible"_s);
    EXPECT_EQ(shows(), "error");
    EXPECT_EQ(item(scene, "emptyTitle")->property("text").toString(), "Une erreur est survenue");
    EXPECT_EQ(item(scene, "emptyMessage")->property("text").toString(), "Base illisible");
}

TEST(CommonControls, DisabledToolButtonSnackAndRevealSlots)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            width: 400; height: 300
            property int pressed: 0
            InstantPressScope { }
            ToolIconButton { objectName: "tool"; actionable: false; onClicked: parent.pressed++ }
            SnackBar { objectName: "snack" }
            Column {
                objectName: "toolbar"; x: 100
                RevealSlot { objectName: "first"; Rectangle { width: 44; height: 30 } }
                RevealSlot { objectName: "second"; Rectangle { width: 44; height: 30 } }
                Rectangle { objectName: "below"; width: 44; height: 10 }
            }
        })", {400, 300});
    ASSERT_TRUE(scene.root());
    QQuickItem* tool = item(scene, "tool");
    // Without an action the icon is drawn opaque in the disabled colour, which keeps 3:1 (a faded one fell to 2:1).
    EXPECT_DOUBLE_EQ(item(scene, "toolIcon")->opacity(), 1.0);
    // The expected colour is that of the dark roles, so this check counts on the scene starting in
    // the dark theme.
    EXPECT_EQ(item(scene, "toolIcon")->property("color").value<QColor>(),
        QColor::fromRgba(ThemeRoles::of(true).disabled));
    // The click lands on the button itself, so a count of 0 means the button ignored it and not
    // that it missed.
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(tool));
    EXPECT_EQ(scene.root()->property("pressed").toInt(), 0);

    QQuickItem* snack = item(scene, "snack");
    QMetaObject::invokeMethod(snack, "show", Q_ARG(QVariant, u"Premier"_s), Q_ARG(QVariant, QVariant()));
    // Called before any event is processed: the second message must replace the first at once, not
    // wait in a queue behind it.
    QMetaObject::invokeMethod(snack, "show", Q_ARG(QVariant, u"Second"_s), Q_ARG(QVariant, QVariant()));
    EXPECT_EQ(snack->property("text").toString(), "Second");
    EXPECT_TRUE(snack->isVisible());

    EXPECT_EQ(item(scene, "below")->y(), 0) << "two hidden slots leave no gap";
    QQuickItem* first = item(scene, "first");
    // Shown, hidden and shown again within one event loop pass, so the changes overlap any running
    // transition. Whatever was interrupted, the slot must settle in the state that was set last.
    first->setProperty("shown", true);
    first->setProperty("shown", false);
    first->setProperty("shown", true);
    // The slot that is shown takes 34: the 30 of its rectangle and 4 more of its own, since the
    // Column sets no spacing. The second slot stays hidden and adds nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(scene, "below")->y() == 34; }));
    EXPECT_DOUBLE_EQ(item(scene, "revealContent")->opacity(), 1);
}

TEST(CommonControls, CategoryScopeReachesItemsBelowAndTellsOnlyChanges)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            CategoryScope {
                objectName: "scope"
                category: "cantiques"
                Item { Text { objectName: "reader"; text: CategoryScope.category } }
            }
            Text { objectName: "outside"; text: CategoryScope.category }
        })", {200, 100});
    ASSERT_TRUE(scene.root());
    QQuickItem* scope = item(scene, "scope");
    QQuickItem* reader = item(scene, "reader");
    EXPECT_EQ(reader->property("text").toString(), "cantiques");
    EXPECT_EQ(item(scene, "outside")->property("text").toString(), "") << "no scope, no category";
    // Passing false asks for the attached object without creating one. The binding in the QML has
    // already made it, so the spy below listens to the same object the text reads from.
    auto* attached = qobject_cast<ui::CategoryScopeAttached*>(qmlAttachedPropertiesObject<ui::CategoryScope>(reader, false));
    ASSERT_TRUE(attached);
    QSignalSpy told(attached, &ui::CategoryScopeAttached::categoryChanged);
    // The same category is assigned again. Readers must not be told, or their bindings would be
    // evaluated again for nothing.
    scope->setProperty("category", u"cantiques"_s);
    reader->setParentItem(reader->parentItem()); // laid out again under the same scope
    EXPECT_EQ(told.count(), 0);
    scope->setProperty("category", u"bibles-fr"_s);
    EXPECT_EQ(reader->property("text").toString(), "bibles-fr");
    EXPECT_EQ(told.count(), 1);
    // setParentItem changes the visual parent and leaves the QObject parent as it was. The
    // category must therefore be looked up along the visual tree, and be looked up again when an
    // item moves.
    reader->setParentItem(scene.root());
    EXPECT_EQ(reader->property("text").toString(), "") << "moved out of the scope";
}

TEST(CommonControls, ControlsPageInBothThemes)
{
    // Both controllers are handed to the page as bare pointers. They are declared before the scene
    // so that they are destroyed after it, and no binding is left pointing at a dead object.
    SidebarWidthController width(nullptr);
    SongTextController text;
    text.setMarkup(u"<b>Gloire</b> à Dieu"_s);
    // Covers the six letters of "Gloire", which are all bold, so the first style toggle must come
    // up switched on further down.
    text.select(0, 6);
    QByteArray page = test::readFile(QStringLiteral(SOREL_TEST_DATA "/controls_page.qml"));
    ASSERT_FALSE(page.isEmpty());
    auto scene = test::renderQml(page, {1100, 720},
        {{"widthController", QVariant::fromValue<QObject*>(&width)}, {"textController", QVariant::fromValue<QObject*>(&text)}});
    ASSERT_TRUE(scene.root());
    // The singleton belongs to the engine of this scene, so switching the theme here has to go
    // through that engine's instance.
    auto* theme = scene.engine->singletonInstance<ui::Theme*>(qmlTypeId("LaSorel.Ui", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setAnimationsEnabled(false); // colours change at once with the theme
    EXPECT_TRUE(item(scene, "styleToggle0")->property("on").toBool());
    QMetaObject::invokeMethod(scene.root(), "openColors");
    auto* dialog = scene.root()->findChild<QObject*>(u"colorDialog"_s);
    ASSERT_TRUE(dialog);
    // Waits until the dialog is fully open, so that it is complete in both screenshots.
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    const QString folder = QStringLiteral(SOREL_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    for (bool dark : {true, false}) {
        theme->setDark(dark);
        const SorelColors palette = dark ? SorelColors::dark() : SorelColors::light();
        // Setting the theme changes the properties, but the pixels follow with the next rendered
        // frame. Two points near the bottom of the 1100 by 720 page are polled, one on the
        // background and one on the surface, before the picture is saved.
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QImage shot = scene.grab();
            return test::sameColour(shot.pixel(770, 700), palette.background)
                && test::sameColour(shot.pixel(100, 700), palette.surface);
        })) << (dark ? "dark" : "light");
        const QImage shot = scene.grab();
        EXPECT_TRUE(shot.save(folder + (dark ? "/controls_dark.png" : "/controls_light.png")));
    }
}

TEST(CommonControls, ComboBoxChoicesHoldingMarkupAreDrawnAsTheyAreAndFetchNothing)
{
    // Counts requests on two addresses: "donnee" is named in the markup of a choice and must never
    // be asked for, "temoin" is a witness that must be. Without the witness, an absent request
    // could just mean that images cannot be loaded here at all.
    test::RequestCounter server;
    ASSERT_TRUE(server.isListening());
    const QString name = u"<b>Gras</b><img src=\"%1\">"_s.arg(server.url("donnee"));
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            property string name
            property string witnessImage
            PlainComboBox {
                objectName: "box"; width: 300; textRole: "label"
                model: [{ label: "Premier" }, { label: parent.name }]
            }
            // Drawn as rich text once the choices show: the server is reached from this view.
            Text {
                y: 200; textFormat: Text.RichText
                text: box.popup.opened ? "<img src=\"" + parent.witnessImage + "\">" : ""
                readonly property var box: parent.children[0]
            }
        })", {400, 400}, {{"name", name}, {"witnessImage", server.url("temoin")}});
    ASSERT_TRUE(scene.root());
    QQuickItem* box = item(scene, "box");
    ASSERT_TRUE(box);
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(box));
    // Walks the visible items from the top of the window, because the choices are drawn in a popup
    // and not below the box. It matches the whole string, tags included. A std::function is needed
    // for the lambda to call itself.
    std::function<QQuickItem*(QQuickItem*)> drawing = [&](QQuickItem* root) -> QQuickItem* {
        for (QQuickItem* child : root->childItems()) {
            if (child->isVisible() && child->property("text").toString() == name)
                return child;
            if (QQuickItem* found = drawing(child))
                return found;
        }
        return nullptr;
    };
    QQuickItem* choice = nullptr;
    // The assignment inside the condition keeps the item that ended the wait, so it need not be
    // searched for again.
    ASSERT_TRUE(test::processEventsUntil([&] { return (choice = drawing(scene.view->contentItem())) != nullptr; }));
    EXPECT_EQ(choice->property("textFormat").toInt(), int(Qt::PlainText));
    // The order gives the absence its meaning: the choice is already drawn, the witness is
    // requested only once the popup is open, and the forbidden address is checked after the
    // witness has arrived.
    EXPECT_TRUE(test::processEventsUntil([&] { return server.paths.contains(u"/temoin"_s); }, 20000));
    EXPECT_FALSE(server.paths.contains(u"/donnee"_s)) << server.paths.join(u',').toStdString();
}

TEST(CommonControls, TheFontMenuListsTheSystemFamiliesEachInItsOwnFace)
{
    SidebarWidthController width(nullptr);
    SongTextController text;
    text.setMarkup(u"Gloire à Dieu"_s);
    text.select(0, 6);
    // The same list feeds the page and the comparisons below, so the test holds whatever fonts the
    // machine has, as long as there are at least two.
    const QStringList families = app::SystemFonts::instance().families();
    ASSERT_GT(families.size(), 1);
    auto scene = test::renderQml(test::readFile(QStringLiteral(SOREL_TEST_DATA "/controls_page.qml")), {1100, 720},
        {{"widthController", QVariant::fromValue<QObject*>(&width)}, {"textController", QVariant::fromValue<QObject*>(&text)},
         {"fontFamilies", families}});
    ASSERT_TRUE(scene.root());
    QQuickItem* button = item(scene, "styleMenuPolice");
    ASSERT_TRUE(button);
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(button));
    // Every family is a choice, its name drawn in its own face, or in the interface's for a font of symbols.
    std::function<void(QQuickItem*, QHash<QString, QString>&)> collect = [&](QQuickItem* root, QHash<QString, QString>& faces) {
        // Maps each family name found on screen to the family of the font that draws it. The class
        // is tested by name because QQuickText is private to Qt. The search covers the whole
        // window, since the menu opens as a popup.
        for (QQuickItem* child : root->childItems()) {
            if (child->inherits("QQuickText") && families.contains(child->property("text").toString()))
                faces.insert(child->property("text").toString(), child->property("font").value<QFont>().family());
            collect(child, faces);
        }
    };
    QHash<QString, QString> faces;
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Cleared on each try, so that nothing stays from an earlier, half built menu. The map
        // holds a name once however often it is drawn, so its size equals the list's only when all
        // families are present and the list has no duplicates.
        faces.clear();
        collect(scene.view->contentItem(), faces);
        return faces.size() == families.size();
    })) << faces.size() << " of " << families.size();
    const ui::MarkupChoices choices;
    for (const QString& family : families) {
        // An empty menuFamily marks a font of symbols. Its name would be unreadable in its own
        // glyphs, so it must be drawn with another family; the others must use their own.
        if (choices.menuFamily(family).isEmpty())
            EXPECT_NE(faces.value(family), family);
        else
            EXPECT_EQ(faces.value(family), family);
    }
    QObject* menu = nullptr;
    for (QObject* child : button->findChildren<QObject*>())
        if (child->inherits("QQuickMenu"))
            menu = child;
    ASSERT_TRUE(menu);
    ASSERT_TRUE(test::processEventsUntil([&] { return menu->property("opened").toBool(); }));
    const QString folder = QStringLiteral(SOREL_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(scene.grab().save(folder + u"/font_menu.png"_s));

    // A font of symbols brought into the open menu, its name readable in the interface's face.
    const auto symbol = std::find_if(families.begin(), families.end(),
                                     [&](const QString& family) { return choices.menuFamily(family).isEmpty(); });
    // Asserted before the iterator is dereferenced further down, as the end of the list points at
    // no family.
    ASSERT_NE(symbol, families.end()) << "a font of symbols is installed (fonts-urw-base35)";
    auto* list = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(list);
    // After "Police par défaut".
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(symbol - families.begin()) + 1), Q_ARG(int, 1));
    // Searched again on each try, since a list can create and drop its rows while it scrolls. The
    // whole rectangle of the name must lie within the list's own, so a row cut by the edge does
    // not count as shown.
    ASSERT_TRUE(test::processEventsUntil([&] {
        std::function<QQuickItem*(QQuickItem*)> named = [&](QQuickItem* root) -> QQuickItem* {
            for (QQuickItem* child : root->childItems()) {
                if (child->inherits("QQuickText") && child->property("text").toString() == *symbol)
                    return child;
                if (QQuickItem* found = named(child))
                    return found;
            }
            return nullptr;
        };
        const QQuickItem* text = named(list);
        if (!text || !text->isVisible())
            return false;
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        return shown.contains(text->mapRectToScene(QRectF(0, 0, text->width(), text->height())));
    })) << symbol->toStdString();
    EXPECT_TRUE(scene.grab().save(folder + u"/font_menu_symbol.png"_s));
}

// A selected sidebar row draws its secondary line in the on-selection colour, which keeps 4.5:1 on the selection
// in both themes (the muted one fell to 3.6:1); an unselected row keeps the muted colour.
TEST(CommonControls, ASelectedRowsSecondaryLineKeepsItsContrast)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Column {
            width: 300
            SidebarRow { objectName: "chosen"; width: 300; title: "Le Dieu fidèle"; subtitle: "Prêché le 3 mars"; selected: true }
            SidebarRow { objectName: "other"; width: 300; title: "La grâce"; subtitle: "Namur - BE" }
        })", {300, 200});
    ASSERT_TRUE(scene.root());
    auto* theme = scene.engine->singletonInstance<ui::Theme*>(qmlTypeId("LaSorel.Ui", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    // With animations off the colours reach their final values within setDark, so they can be read
    // right after it without waiting.
    theme->setAnimationsEnabled(false);
    for (const bool dark : {true, false}) {
        theme->setDark(dark);
        const ThemeRoles roles = ThemeRoles::of(dark);
        QQuickItem* chosen = item(scene, "chosen");
        // Searched from the row and not from the window, because both rows contain an item of this
        // name.
        const QColor line = test::findItem(chosen, u"rowSubtitle"_s)->property("color").value<QColor>();
        const QColor band = test::findItem(chosen, u"rowSurface"_s)->property("color").value<QColor>();
        EXPECT_EQ(line.rgba(), roles.onSelection) << (dark ? "dark" : "light");
        EXPECT_EQ(band.rgba(), roles.selection) << (dark ? "dark" : "light");
        // Computed from the colours in use. The two comparisons above would still pass if the
        // theme's own values were changed to a pair that is hard to read; this one would not.
        EXPECT_GE(contrastRatio(line.rgba(), band.rgba()), 4.5);
        const QColor plain = test::findItem(item(scene, "other"), u"rowSubtitle"_s)->property("color").value<QColor>();
        EXPECT_EQ(plain.rgba(), (dark ? SorelColors::dark() : SorelColors::light()).muted);
    }
}

TEST(ColorDialog, HasATitleOpensClearOfTheTabRowItIsGivenAndIsDrawnInBothThemes)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Rectangle {
            id: page
            color: Theme.background
            // A tab row in the middle of the window, where a centred dialog would cover it.
            Rectangle { id: tabs; objectName: "tabs"; x: 300; y: 260; width: 400; height: 36; color: Theme.accentSoft }
            ColorDialog { id: dialog; objectName: "colorDialog"; title: "Couleur unie de l'écran"; clearOf: tabs }
            function open() { dialog.pickColor("#2b5bcf", false, null) }
            function openCentred() { dialog.clearOf = null; open() }
        })", {1000, 900});
    ASSERT_TRUE(scene.root());
    auto* theme = scene.engine->singletonInstance<ui::Theme*>(qmlTypeId("LaSorel.Ui", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setAnimationsEnabled(false);
    // The tab row spans x 300 to 700 and y 260 to 296 in a window of 1000 by 900. open() passes
    // null as the callback because no colour is accepted in this test.
    QMetaObject::invokeMethod(scene.root(), "open");
    auto* dialog = scene.root()->findChild<QObject*>(u"colorDialog"_s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    QQuickItem* title = item(scene, "colorDialogTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), u"Couleur unie de l'écran"_s);
    QQuickItem* tabs = item(scene, "tabs");
    const QRectF tabRow = tabs->mapRectToScene(QRectF(0, 0, tabs->width(), tabs->height()));
    // A popup's position is relative to its parent, while the tab row is in scene coordinates. The
    // two can be compared as long as that parent starts at the scene's origin.
    const QRectF box(dialog->property("x").toReal(), dialog->property("y").toReal(), dialog->property("width").toReal(),
                     dialog->property("height").toReal());
    EXPECT_FALSE(box.intersects(tabRow)) << box.y() << " under " << tabRow.bottom();
    // Moving clear of the row must not push the dialog out of the window, which is 900 high. Below
    // the row there are 900 - 296 = 604 pixels left.
    EXPECT_LE(box.bottom(), 900);
    // Only the vertical place gives way to the row: the dialog stays centred across the width, at
    // 1000 / 2 = 500, with a pixel allowed for rounding.
    EXPECT_NEAR(box.center().x(), 500, 1);

    const QString folder = QStringLiteral(SOREL_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    for (bool dark : {true, false}) {
        theme->setDark(dark);
        const SorelColors palette = dark ? SorelColors::dark() : SorelColors::light();
        // A point two pixels in from the title's top right corner, where no letter is expected, so
        // that the pixel shows the panel behind the text.
        const QPoint inPanel = title->mapToScene(QPointF(title->width() - 2, 2)).toPoint();
        ASSERT_TRUE(test::processEventsUntil([&] { return test::sameColour(scene.grab().pixel(inPanel), palette.panel); }))
            << (dark ? "dark" : "light");
        EXPECT_TRUE(scene.grab().save(folder + (dark ? u"/color_dialog_dark.png"_s : u"/color_dialog_light.png"_s)));
    }

    // Without a row to leave in sight it stands in the middle of the window.
    QMetaObject::invokeMethod(scene.root(), "openCentred");
    ASSERT_TRUE(test::processEventsUntil([&] {
        // The dialog's middle must reach 900 / 2 = 450 within a pixel: a height of 500, for
        // example, needs a y of 200. It is polled because the dialog was already open at its other
        // place.
        return std::abs(dialog->property("y").toReal() + dialog->property("height").toReal() / 2 - 450) <= 1;
    }));
}

// In one menu every label starts at one x, whether its entry has a tick, an icon or neither; an entry with a
// tooltip tells it when the pointer rests on it.
TEST(CommonControls, MenuLabelsShareOneStartAndAnEntryTellsItsTooltip)
{
    auto scene = test::renderQml(R"qml(
        import QtQuick
        import LaSorel.Ui
        Item {
            function open() { menu.popup(20, 20) }
            SorelMenu {
                id: menu
                SorelMenuItem { objectName: "plain"; text: "Configuration des écrans…" }
                SorelMenuItem { objectName: "ticked"; text: "Écran noir"; markable: true; marked: true }
                SorelMenuItem { objectName: "withIcon"; text: "Dossier"; glyph: Glyphs.folder }
                SorelMenuItem { objectName: "told"; text: "Look"; tooltip: "Ce que chaque écran montre" }
            }
            SorelMenu {
                id: plainMenu
                SorelMenuItem { objectName: "alone"; text: "Sans colonne" }
            }
            function openPlain() { plainMenu.popup(20, 300) }
        })qml", {600, 500});
    ASSERT_TRUE(scene.root());
    QMetaObject::invokeMethod(scene.root(), "open");
    // Finds the label by comparing texts with the entry's own, which passes over other texts
    // inside the entry. The result is -1 when the entry or its label is missing.
    const auto labelX = [&](const char* name) -> qreal {
        QQuickItem* entry = find(scene, name);
        if (!entry)
            return -1;
        for (QQuickItem* text : entry->findChildren<QQuickItem*>())
            if (text->inherits("QQuickText") && text->property("text").toString() == entry->property("text").toString())
                return text->mapToScene(QPointF(0, 0)).x();
        return -1;
    };
    // Waits for the last entry to have a width as well: positions read before the menu is laid out
    // would mean nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(scene, "told") && find(scene, "told")->width() > 0; }));
    const qreal start = labelX("plain");
    // Rules out the -1 of a missing label. Without this, entries whose labels were all missing
    // would agree with each other and pass.
    EXPECT_GT(start, 0);
    for (const char* name : {"ticked", "withIcon", "told"})
        EXPECT_EQ(labelX(name), start) << name;
    // A menu without ticks or icons keeps no empty column.
    QMetaObject::invokeMethod(scene.root(), "openPlain");
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(scene, "alone") && find(scene, "alone")->width() > 0; }));
    // Measured from the entry's left edge, since the menu itself opens at x 20. A distance under
    // 16 leaves room for padding but not for a column of ticks.
    EXPECT_LT(labelX("alone") - find(scene, "alone")->mapToScene(QPointF(0, 0)).x(), 16);

    // Opened again so that the entry with the tooltip is in sight, whatever opening the second
    // menu did to the first.
    QMetaObject::invokeMethod(scene.root(), "open");
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(scene, "told"); }));
    QQuickItem* told = find(scene, "told");
    // Moves the pointer without pressing, because a click would trigger the entry instead of
    // resting on it.
    QTest::mouseMove(scene.view.get(), centreOf(told));
    // The tooltip is searched from the top of the window, as it is not necessarily drawn inside
    // its entry. Visibility is required because its text may exist before it is displayed.
    std::function<QQuickItem*(QQuickItem*)> tip = [&](QQuickItem* root) -> QQuickItem* {
        for (QQuickItem* child : root->childItems()) {
            if (child->isVisible() && child->inherits("QQuickText")
                && child->property("text").toString() == u"Ce que chaque écran montre"_s)
                return child;
            if (QQuickItem* found = tip(child))
                return found;
        }
        return nullptr;
    };
    // Polled, since a tooltip may appear some time after the pointer has come to rest.
    EXPECT_TRUE(test::processEventsUntil([&] { return tip(scene.view->contentItem()) != nullptr; }));
}
