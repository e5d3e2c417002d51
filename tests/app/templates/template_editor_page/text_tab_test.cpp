// The text element's editing: the text field's free and linked modes, its help line and suggestions; and in the
// real main window on a new profile, the font picker, which lists the families with the current one first and
// selected when it is not installed, searches the lower-cased names, writes a symbol font's name in the interface
// font beside its own glyphs, keeps only the rows in view, names each row in the interface font until its picture
// is drawn and gives the clicked one.
#include "app/controllers/templates/element_properties_model.h"
#include "app/controllers/templates/font_picker_model.h"
#include "app/controllers/templates/logical_field_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "app/services/templates/font_row_images.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/session/projection_providers.h"
#include "tests/app/templates/template_editor_page/panel_page.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QJSEngine>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

SlideTemplate oneText()
{
    SlideTemplate t;
    t.id = u"texte"_s;
    t.name = u"Texte"_s;
    TemplateElement e(u"t1"_s, ElementType::text, QRectF(200, 200, 1200, 300));
    e.text = u"Bienvenue"_s;
    e.font = u"Police Absente"_s;
    t.elements.push_back(e);
    return t;
}

class TextTabPage : public test::PanelPageTest {
protected:
    const TemplateElement& text() const { return *editor().byId(u"t1"_s); }

    // The template of one text open, the text chosen and the "Texte" tab shown.
    void openText(const SlideTemplate& t = oneText())
    {
        scope()->read(screensControllerProvider())->saveTemplate(t);
        router()->go(u"/modeles"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
        editor().open(t.id);
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"element:t1"_s) && panel(); }, 10000));
        editor().setSelected(u"t1"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return panel()->shown(); }));
        panel()->setTab(1);
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"textTab"_s); }));
    }
    void typeText(const QString& typed, const std::function<void(int)>& afterKey = {})
    {
        for (int i = 0; i < typed.size(); ++i) {
            // Letters as keys; other characters as the input method commits them (a colon typed as a key did
            // not reach the field under the test display).
            if (typed[i].isLetterOrNumber() || typed[i] == u' ') {
                QTest::keyClick(window_, typed[i].toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(typed[i]));
                QCoreApplication::sendEvent(window_->activeFocusItem(), &commit);
            }
            if (afterKey)
                afterKey(i);
        }
    }
    void key(Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &press);
        QCoreApplication::sendEvent(window_, &release);
    }
    void focus(const QString& name)
    {
        QQuickItem* field = item(name);
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        ASSERT_TRUE(test::processEventsUntil([&] { return field->hasActiveFocus(); }));
    }
    // Opens the font picker of the panel on `current`; the chosen family lands in `chosen_`'s name.
    void pickFont(const QString& current)
    {
        QQuickItem* view = item(u"elementProperties"_s);
        QJSEngine* js = qmlEngine(view);
        chosen_.setObjectName(u"(rien)"_s);
        QQmlEngine::setObjectOwnership(&chosen_, QQmlEngine::CppOwnership);
        QJSValue answer = js->evaluate(u"(function(r) { return function(family) { r.objectName = family } })"_s)
                              .call({js->newQObject(&chosen_)});
        QMetaObject::invokeMethod(view, "pickFont", Q_ARG(QVariant, current), Q_ARG(QVariant, QVariant::fromValue(answer)));
    }
    QQuickItem* families() const { return item(u"fontFamilies"_s); }
    int familyCount() const { return families()->property("count").toInt(); }
    // The row items the list holds at the moment, in view or kept for reuse.
    int rowItems() const
    {
        int n = 0;
        for (QQuickItem* child : families()->property("contentItem").value<QQuickItem*>()->childItems())
            n += child->objectName().startsWith(u"fontRow:"_s) && child->isVisible();
        return n;
    }
    bool fontPickerOpen() const
    {
        QQuickItem* field = item(u"fontSearch"_s);
        return field && field->isVisible() && field->hasActiveFocus();
    }

    // Selects all of a text field and types over it.
    void typeOver(const QString& name, const QString& typed)
    {
        focus(name);
        QMetaObject::invokeMethod(item(name), "selectAll");
        typeText(typed);
    }
    void chooseOption(const QString& key, int index)
    {
        QQuickItem* list = item(u"options:"_s + key);
        ASSERT_TRUE(list);
        QObject* box = list->findChild<QObject*>(u"optionBox"_s);
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
    }
    // Brings a control of the panel into its scroll list's view, then clicks it.
    void press(const QString& name)
    {
        QQuickItem* target = item(name);
        QQuickItem* tab = item(u"textTab"_s);
        QQuickItem* flick = tab ? tab->parentItem() : nullptr;
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        ASSERT_TRUE(target && flick);
        const double y = target->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        flick->setProperty("contentY", std::max(0.0, y - 40));
        QCoreApplication::processEvents();
        click(name);
    }
    QString textOf(const QString& name) const
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }

    QObject chosen_;
};

QStringList optionNames(const LogicalFieldModel& field)
{
    QStringList names;
    for (const QVariant& option : field.options())
        names << option.toMap().value(u"name"_s).toString();
    return names;
}

} // namespace

TEST(LogicalFieldModel, TheModeFollowsTheElementsTextUnlessTheNameFieldHasFocus)
{
    LogicalFieldModel field(nullptr);
    field.setValue(u"{cantiques.titre}"_s, false);
    EXPECT_TRUE(field.linked());
    EXPECT_EQ(field.text(), u"cantiques.titre"_s);
    EXPECT_EQ(field.help(), u"Cantiques › titre"_s);
    EXPECT_TRUE(field.known());

    // Typing in linked mode stores the name in braces, as typed, and suggests by the alias.
    EXPECT_EQ(field.type(u"cantique.t"_s), u"{cantique.t}"_s);
    EXPECT_EQ(optionNames(field), (QStringList{u"cantiques.texte"_s, u"cantiques.titre"_s}));
    EXPECT_EQ(field.help(), u"Nom logique inconnu : la zone restera vide"_s);
    EXPECT_FALSE(field.known());
    EXPECT_EQ(field.type(u"  "_s), QString());
    EXPECT_EQ(field.help(), u"Tapez « cantiques. », « bible. », « sermons. », « agendas.citations. »…"_s);
    // While the name field has focus, the element's text coming back changes nothing of what is typed.
    field.type(u"bible."_s);
    field.setValue(u"{bible.}"_s, true);
    EXPECT_EQ(field.text(), u"bible."_s);

    // Unticking "Lié" empties the zone; ticking it on a free text leaves the text until a name is typed.
    EXPECT_EQ(field.setLinked(false, u"{bible.}"_s), QVariant(QString()));
    EXPECT_FALSE(field.linked());
    field.setValue(u"Bienvenue {titre}"_s, false);
    EXPECT_FALSE(field.linked());
    EXPECT_EQ(field.text(), u"Bienvenue {titre}"_s);
    EXPECT_FALSE(field.setLinked(true, u"Bienvenue {titre}"_s).isValid());
    EXPECT_TRUE(field.linked());
    EXPECT_EQ(field.text(), QString());

    // A whole name in braces typed as free text turns the field linked when the element's text comes back.
    LogicalFieldModel free(nullptr);
    free.setValue(u"Amen"_s, false);
    EXPECT_EQ(free.type(u"{bible.reference}"_s), u"{bible.reference}"_s);
    free.setValue(u"{bible.reference}"_s, false);
    EXPECT_TRUE(free.linked());
    EXPECT_EQ(free.text(), u"bible.reference"_s);
    EXPECT_FALSE(LogicalFieldModel::fixedFamily().isEmpty());
}

TEST_F(TextTabPage, TypingAHundredCharactersFollowsOnTheCanvasAtEachKeyAndIsOneStep)
{
    openText();
    panel()->set(u"size"_s, 80);
    panel()->set(u"bold"_s, true);
    // The panel has read both edits back before the typing starts, so no late rebuild meets the first key.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return panel()->value(u"size"_s).toDouble() == 80 && panel()->value(u"bold"_s).toBool();
    }));
    const std::size_t before = editor().undoCount();
    ASSERT_GE(before, 2u);
    QString typed;
    for (int i = 0; i < 100; ++i)
        typed += QChar(u'a' + i % 26);
    focus(u"freeText"_s);
    QMetaObject::invokeMethod(item(u"freeText"_s), "selectAll");
    int followed = 0;
    typeText(typed, [&](int i) {
        followed += text().text == typed.left(i + 1);
        EXPECT_EQ(editor().undoCount(), before) << i;
    });
    EXPECT_EQ(followed, 100);
    // Leaving the field ends the typing: one step back to the text before, the earlier steps kept.
    focus(u"numInput"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return editor().undoCount() == before + 1; }));
    EXPECT_EQ(text().text, typed);
    editor().undoRedo(true);
    EXPECT_EQ(text().text, u"Bienvenue"_s);
    EXPECT_EQ(text().size, 80);
    EXPECT_TRUE(text().bold);
    EXPECT_EQ(editor().undoCount(), before);
}

TEST_F(TextTabPage, ANameInBracesTypedFreelyTurnsLinkedAndAGroupChosenOpensItsNames)
{
    openText();
    typeOver(u"freeText"_s, u"{cantiques.titre}"_s);
    // The text field settles when it is left, and its mode follows the text.
    focus(u"numInput"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"logicalName"_s); }));
    EXPECT_EQ(text().text, u"{cantiques.titre}"_s);
    EXPECT_EQ(textOf(u"logicalName"_s), u"cantiques.titre"_s);
    EXPECT_EQ(textOf(u"logicalHelp"_s), u"Cantiques › titre"_s);

    typeOver(u"logicalName"_s, u"agenda."_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"logicalOption:agendas.tous."_s); }));
    EXPECT_EQ(text().text, u"{agenda.}"_s);
    EXPECT_EQ(textOf(u"logicalName"_s), u"agenda."_s);
    EXPECT_EQ(textOf(u"logicalHelp"_s), u"Nom logique inconnu : la zone restera vide"_s);
    shoot(window_, "template-editor-logical-names.png");
    // Enter takes the highlighted group, whose names the list then shows.
    key(Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"logicalOption:agendas.versets.texte"_s); }));
    EXPECT_EQ(textOf(u"logicalName"_s), u"agendas.versets."_s);
    click(u"logicalOption:agendas.versets.titre"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().text == u"{agendas.versets.titre}"_s; }));
    // Unticking "Lié" empties the zone.
    press(u"linkedBox"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().text.isEmpty() && shown(u"freeText"_s); }));
}

TEST_F(TextTabPage, ACountdownRefusesWhatIsNoDurationOrTimeOfDayAndKeepsItsValueAcrossKinds)
{
    openText();
    chooseOption(u"textFn"_s, 2);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().textFn == TextFn::countdown && shown(u"countdownField"_s); }));
    EXPECT_FALSE(shown(u"freeText"_s));
    press(u"countdownKind:Minuteur"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().timer; }));
    typeOver(u"countdownField"_s, u"10:00"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(u"functionPreview"_s).contains(u"10:00"_s); }));
    EXPECT_EQ(textOf(u"functionPreview"_s), u"Aperçu : 10:00  ·  la zone affiche ceci à la place de son texte."_s);
    // The other kind reads the same value, which its field starts with.
    press(u"countdownKind:Jusqu'à une heure"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !text().timer && textOf(u"countdownField"_s) == u"10:00"_s; }));
    EXPECT_EQ(text().countdownTo, u"10:00"_s);
    press(u"countdownKind:Minuteur"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().timer && textOf(u"countdownField"_s) == u"10:00"_s; }));

    // Refused: kept in the field, the element keeping its last accepted value ("1", a minute), the help line
    // saying why.
    typeOver(u"countdownField"_s, u"1:-30"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(u"countdownHelp"_s) == u"Durée invalide (ex. 10:00)"_s; }));
    EXPECT_EQ(textOf(u"countdownField"_s), u"1:-30"_s);
    EXPECT_EQ(text().countdownTo, u"1"_s);
    shoot(window_, "template-editor-countdown.png");

    press(u"countdownKind:Jusqu'à une heure"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !text().timer && textOf(u"countdownField"_s) == u"1"_s; }));
    typeOver(u"countdownField"_s, u"24:99"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(u"countdownHelp"_s) == u"Heure invalide (ex. 18:30)"_s; }));
    EXPECT_EQ(text().countdownTo, u"1"_s);
    typeOver(u"countdownField"_s, u"18:30"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().countdownTo == u"18:30"_s; }));
    EXPECT_TRUE(textOf(u"countdownHelp"_s).isEmpty());
}

TEST_F(TextTabPage, TheTabsSectionsShowWhatTheElementHas)
{
    SlideTemplate t = oneText();
    t.elements[0].lineFill = true;
    t.elements[0].maxChars = 4;
    openText(t);
    EXPECT_EQ(textOf(u"maxCharsHint"_s), u"Ex. : « Apoc… »"_s);
    EXPECT_TRUE(shown(u"options:lineFillWidth"_s));
    EXPECT_TRUE(shown(u"fillMode:2"_s)) << "the bands take the shape tab's fill controls";
    EXPECT_FALSE(shown(u"noGradient"_s));
    shoot(window_, "template-editor-text-tab.png");
    // "Lignes uniquement" off then on again for a text without fill: bands in black at 60 %.
    press(u"lineFillSwitch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !text().lineFill; }));
    panel()->setLineFill(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().lineFill; }));
    EXPECT_EQ(text().fill, 0x99000000u);
    // "Trait" on a transparent outline colour: 2 px of black.
    panel()->setTextStroke(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().textStrokeWidth == 2; }));
    EXPECT_EQ(text().textStroke, 0xFF000000u);
}

// The direction is one of four arrows, which also names the fade range's ends; the range's start thumb moves both
// fades while the edges are linked, and each thumb its own once they are not, each drag one step.
TEST_F(TextTabPage, ScrollingTakesItsDirectionFromAnArrowAndItsFadesFromOneRange)
{
    SlideTemplate t = oneText();
    t.elements[0].scroll = true;
    openText(t);
    EXPECT_EQ(textOf(u"fadeEdge:0"_s), u"GAUCHE"_s);
    press(u"scrollDir:up"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().scrollDir == ScrollDir::up; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(u"fadeEdge:0"_s) == u"HAUT"_s; }));
    EXPECT_EQ(textOf(u"fadeEdge:1"_s), u"BAS"_s);

    press(u"scrollFades"_s);
    QQuickItem* range = item(u"scrollFades"_s);
    // The centre of a thumb of the range, and where it stands at the value `v`.
    const auto thumb = [&](const char* which) {
        return range->property(which).value<QObject*>()->property("handle").value<QQuickItem*>();
    };
    const auto at = [&](const char* which, double v) {
        QQuickItem* handle = thumb(which);
        const double travel = range->property("availableWidth").toDouble() - handle->width();
        const double x = range->property("leftPadding").toDouble() + handle->width() / 2 + v / 100 * travel;
        return range->mapToScene(QPointF(x, range->height() / 2)).toPoint();
    };
    const auto drag = [&](const char* which, double from, double to) {
        QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, at(which, from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(window_, at(which, from + (to - from) * i / 4));
        QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, at(which, to));
    };
    const std::size_t before = editor().undoCount();
    drag("first", 0, 20);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().scrollFadeA == 20 && text().scrollFadeB == 20; }))
        << text().scrollFadeA << " " << text().scrollFadeB;
    EXPECT_EQ(editor().undoCount(), before + 1);
    shoot(window_, "template-editor-scrolling.png");

    click(u"linkEdges"_s);
    drag("second", 80, 70);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().scrollFadeB == 30; })) << text().scrollFadeB;
    EXPECT_EQ(text().scrollFadeA, 20);
    EXPECT_EQ(editor().undoCount(), before + 2);
}

// The rows' pictures are drawn away from the window's thread; a row whose picture has not come names its family in
// the interface font.
TEST_F(TextTabPage, AFontRowNamesItsFamilyInTheInterfaceFontUntilItsPictureComes)
{
    openText();
    auto* images = dynamic_cast<FontRowImages*>(qmlEngine(item(u"elementProperties"_s))->imageProvider(u"fontrows"_s));
    ASSERT_TRUE(images);
    // Every drawer held busy; released whatever happens, or the pool would wait for them at the end.
    QSemaphore running;
    QSemaphore held;
    const int drawers = images->pool().maxThreadCount();
    const auto release = qScopeGuard([&] { held.release(drawers); });
    for (int i = 0; i < drawers; ++i)
        images->pool().start([&] {
            running.release();
            held.acquire();
        });
    ASSERT_TRUE(running.tryAcquire(drawers, 5000));

    // A family no other test shows, so that no picture of its row is kept from before.
    pickFont(u"Police En Attente"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return fontPickerOpen() && shown(u"fontRow:Police En Attente"_s); }));
    QQuickItem* row = item(u"fontRow:Police En Attente"_s);
    auto* name = row->findChild<QQuickItem*>(u"fontName"_s);
    ASSERT_TRUE(name);
    // Asked for (Image.Loading), not drawn.
    QObject* look = row->findChild<QObject*>(u"fontLook"_s);
    ASSERT_TRUE(look);
    ASSERT_TRUE(test::processEventsUntil([&] { return look->property("status").toInt() == 2; }));
    EXPECT_FALSE(row->property("drawn").toBool());
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->property("text").toString(), u"Police En Attente"_s);
    EXPECT_EQ(name->property("font").value<QFont>().family(), u"Segoe UI"_s);

    held.release(drawers);
    EXPECT_TRUE(test::processEventsUntil([&] { return row->property("drawn").toBool() && !name->isVisible(); }));
    key(Qt::Key_Escape);
}

TEST_F(TextTabPage, TheFontPickerListsTheAbsentFamilyFirstSearchesAndSetsTheClickedOne)
{
    openText();
    const QStringList installed = QFontDatabase::families();
    ASSERT_GT(installed.size(), 200) << "fonts-noto-core gives the picker a long list";
    press(u"fontBox"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return fontPickerOpen() && shown(u"fontRow:Police Absente"_s); }));
    // The absent family first and drawn selected; only the rows in view are made.
    QQuickItem* absent = item(u"fontRow:Police Absente"_s);
    EXPECT_TRUE(absent->property("selected").toBool());
    EXPECT_NEAR(absent->y(), 0, 1);
    EXPECT_DOUBLE_EQ(absent->height(), 36);
    EXPECT_GT(familyCount(), 200);
    EXPECT_LT(rowItems(), 30);

    // Capitals and blanks aside, a part of the name anywhere.
    typeText(u" LIT"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"fontRow:Literata"_s) && familyCount() < 10; }));
    const auto* rows = qobject_cast<QAbstractItemModel*>(families()->property("model").value<QObject*>());
    for (int i = 0; i < rows->rowCount(); ++i)
        EXPECT_TRUE(rows->index(i, 0).data(Qt::UserRole + 1).toString().toLower().contains(u"lit"_s)) << i;
    EXPECT_TRUE(test::processEventsUntil([&] { return item(u"fontRow:Literata"_s)->property("drawn").toBool(); }));
    shoot(window_, "template-editor-font-picker.png");
    const std::size_t steps = editor().undoCount();
    click(u"fontRow:Literata"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return text().font == u"Literata"_s; }));
    EXPECT_EQ(editor().undoCount(), steps + 1);
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"fontSearch"_s); }));

    // A symbol font names itself in the interface font beside glyphs of its own; Escape gives nothing.
    ASSERT_TRUE(installed.contains(u"Noto Sans Symbols2"_s));
    pickFont(QString());
    ASSERT_TRUE(test::processEventsUntil([&] { return fontPickerOpen(); }));
    typeText(u"symbols"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"fontRow:Noto Sans Symbols2"_s); }));
    const FontRowLook symbols = fontRowLook(u"Noto Sans Symbols2"_s, FontPickerModel::rowPixelSize());
    EXPECT_FALSE(symbols.ownGlyphs);
    EXPECT_FALSE(symbols.sample.isEmpty());
    EXPECT_TRUE(fontRowLook(u"Noto Sans Symbols"_s, FontPickerModel::rowPixelSize()).ownGlyphs);
    EXPECT_TRUE(fontRowLook(u"Literata"_s, FontPickerModel::rowPixelSize()).ownGlyphs);
    EXPECT_TRUE(test::processEventsUntil([&] { return item(u"fontRow:Noto Sans Symbols2"_s)->property("drawn").toBool(); }));
    // Its picture: the name over the left part, the sample after it.
    const QImage row = paintFontRow(u"Noto Sans Symbols2"_s, {15, 36, Qt::black, Qt::gray, u"Segoe UI"_s}, QSize(400, 36));
    const auto inked = [&](int from, int to) {
        int n = 0;
        for (int y = 0; y < row.height(); ++y)
            for (int x = from; x < to; ++x)
                n += qAlpha(row.pixel(x, y)) > 128;
        return n;
    };
    const int nameEnd = int(QFontMetricsF(QFont(u"Segoe UI"_s)).horizontalAdvance(u"Noto Sans Symbols2"_s));
    EXPECT_GT(inked(0, 40), 20);
    EXPECT_GT(inked(std::min(nameEnd, 240) + 10, 400), 20);
    EXPECT_FALSE(shown(u"fontRow:Police Absente"_s));
    key(Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"fontSearch"_s); }));
    EXPECT_EQ(chosen_.objectName(), u"(rien)"_s);
}
