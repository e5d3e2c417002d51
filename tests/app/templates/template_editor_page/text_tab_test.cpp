// The text element's editing: the text field's free and linked modes, its help line and suggestions; and in the
// real main window on a new profile, the font picker, which lists the families with the current one first and
// selected when it is not installed, searches the lower-cased names, writes a symbol font's name in the interface
// font beside its own glyphs, keeps only the rows in view and gives the clicked one.
#include "app/controllers/templates/logical_field_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QJSEngine>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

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

class TextTabPage : public test::MainWindowTest {
protected:
    TemplateEditorPageModel* page() const
    {
        QQuickItem* view = item(u"templateEditorView"_s);
        return view ? qobject_cast<TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    void openTemplate(const SlideTemplate& t)
    {
        scope()->read(screensControllerProvider())->saveTemplate(t);
        router()->go(u"/modeles"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
        page()->editor().open(t.id);
        ASSERT_TRUE(test::processEventsUntil([&] {
            return shown(u"element:"_s + t.elements.back().id) && item(u"canvasStage"_s)->width() > 100;
        }, 10000));
    }
    void typeText(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window_, &press);
            QCoreApplication::sendEvent(window_, &release);
        }
    }
    void key(Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &press);
        QCoreApplication::sendEvent(window_, &release);
    }
    // Opens the font picker of the editor page on `current`; the chosen family lands in `chosen_`'s name.
    void pickFont(const QString& current)
    {
        QQuickItem* view = item(u"templateEditorView"_s);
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

TEST_F(TextTabPage, TheFontPickerListsTheAbsentFamilyFirstSearchesAndGivesTheClickedOne)
{
    openTemplate(oneText());
    const QStringList installed = QFontDatabase::families();
    ASSERT_GT(installed.size(), 200) << "fonts-noto-core gives the picker a long list";
    pickFont(u"Police Absente"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* field = item(u"fontSearch"_s);
        return field && field->hasActiveFocus() && shown(u"fontRow:Police Absente"_s);
    }));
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
    shoot(window_, "template-editor-font-picker.png");
    click(u"fontRow:Literata"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return chosen_.objectName() == u"Literata"_s; }));
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"fontSearch"_s); }));

    // A symbol font names itself in the interface font beside glyphs of its own; Escape gives nothing.
    ASSERT_TRUE(installed.contains(u"Noto Sans Symbols2"_s));
    pickFont(QString());
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"fontSearch"_s) && item(u"fontSearch"_s)->hasActiveFocus(); }));
    typeText(u"symbols"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"fontRow:Noto Sans Symbols2"_s); }));
    QQuickItem* symbols = item(u"fontRow:Noto Sans Symbols2"_s);
    EXPECT_FALSE(symbols->property("ownGlyphs").toBool());
    EXPECT_FALSE(symbols->property("sample").toString().isEmpty());
    EXPECT_TRUE(item(u"fontRow:Noto Sans Symbols"_s)->property("ownGlyphs").toBool());
    EXPECT_FALSE(shown(u"fontRow:Police Absente"_s));
    key(Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"fontSearch"_s); }));
    EXPECT_EQ(chosen_.objectName(), u"(rien)"_s);
}
