// The properties panel's "Animation" tab in the real main window: the effect list of a shape and of a text, the
// controls shown by the primary element's effect, and the keyframe cards, whose edits keep the keys sorted, are
// one undo step each and add a key at the preview time read when the editor last changed.
#include "app/controllers/templates/motion_tab_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Saves a template of two elements, opens it in the editor and drives the motion tab through its
// model, then checks the working elements, the undo count and the controls on screen. The box has
// an entry and a loop effect but no exit, and the text has no effect, so controls that appear for
// an effect can be told from those that stay away. openTab has to come first in a test, since the
// other helpers reach the editor through the page it brings up.
SlideTemplate motionTemplate()
{
    SlideTemplate t;
    t.id = u"anime"_s;
    t.name = u"Animé"_s;
    TemplateElement box(u"boite"_s, ElementType::rect, QRectF(100, 100, 300, 200));
    box.enter = ElementMotion().copyWith(MotionKind::fade);
    box.loop = LoopMotion().copyWith(LoopKind::pulse);
    TemplateElement text(u"texte"_s, ElementType::text, QRectF(500, 500, 600, 200));
    text.text = u"Bienvenue"_s;
    t.elements = {box, text};
    return t;
}

class MotionTabPage : public test::MainWindowTest {
protected:
    // Null until the view exists, which is what openTab tests to know whether the template still
    // has to be saved and opened.
    TemplateEditorPageModel* page() const
    {
        QQuickItem* view = item(u"templateEditorView"_s);
        return view ? qobject_cast<TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    MotionTabModel* motion() const
    {
        QQuickItem* tab = item(u"motionTab"_s);
        return tab ? qobject_cast<MotionTabModel*>(tab->property("motion").value<QObject*>()) : nullptr;
    }
    // Dereferences the lookup unchecked, so the page must be open and the id present in the
    // template.
    const TemplateElement& working(const QString& id) const { return *page()->editor().byId(id); }
    // Keeps the stored order without sorting, so comparing the result checks the order of the keys
    // as well as their times.
    std::vector<int> times(const QString& id) const
    {
        std::vector<int> out;
        for (const MotionKey& k : working(id).keys)
            out.push_back(k.atMs);
        return out;
    }

    // The first call saves and opens the template; later calls in the same test only move the
    // selection. An ASSERT failing here leaves this helper, not the test that called it.
    void openTab(const QString& id)
    {
        if (!page()) {
            scope()->read(screensControllerProvider())->saveTemplate(motionTemplate());
            router()->go(u"/modeles"_s);
            ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
            page()->editor().open(u"anime"_s);
        }
        page()->editor().setSelected(id);
        page()->editor().setTab(2);
        // The tab's items are built while events run, so its model and its panel property are
        // awaited before a test reads them.
        ASSERT_TRUE(test::processEventsUntil([&] {
            return shown(u"motionTab"_s) && motion() && item(u"motionTab"_s)->property("panel").isValid();
        }, 10000));
    }
};

} // namespace

TEST_F(MotionTabPage, TheEffectListFitsTheKindAndTheControlsFollowThePrimarysEffect)
{
    openTab(u"boite"_s);
    EXPECT_EQ(motion()->kindOptions().size(), 24);
    EXPECT_EQ(motion()->easeOptions().size(), 9);
    EXPECT_EQ(motion()->loopOptions().size(), 15);
    EXPECT_TRUE(shown(u"options:enter.ease"_s));
    EXPECT_TRUE(shown(u"slider:enter.durationMs"_s));
    // The box was given no exit effect, so there is no easing to choose for it.
    EXPECT_FALSE(shown(u"options:exit.ease"_s));
    EXPECT_TRUE(shown(u"slider:loop.periodMs"_s));
    const QQuickItem* duration = item(u"slider:enter.durationMs"_s);
    // The template sets only the kind of the entry, so this is the default duration.
    EXPECT_EQ(duration->findChild<QQuickItem*>(u"sliderValue"_s)->property("text").toString(), u"0.7 s"_s);
    // An amplitude left at its default is not stored, and still reads 100 %.
    const QQuickItem* amount = item(u"slider:enter.amount"_s);
    EXPECT_EQ(amount->findChild<QQuickItem*>(u"sliderValue"_s)->property("text").toString(), u"100 %"_s);
    shoot(window_, "motion-tab.png");
    openTab(u"texte"_s);
    // Three more effects than the rectangle's 24.
    EXPECT_EQ(motion()->kindOptions().size(), 27);
    EXPECT_FALSE(shown(u"options:enter.ease"_s));
}

TEST_F(MotionTabPage, KeyCardsStaySortedAndAKeyIsAddedAtThePreviewTime)
{
    openTab(u"boite"_s);
    EXPECT_EQ(motion()->addLabel(), u"Ajouter une clé"_s);
    // Counted after the template is opened, so only the edits below are measured.
    const std::size_t undos = page()->editor().undoCount();
    motion()->addKey();
    motion()->addKey();
    // With no preview time set, the first key lands at 0 and the second 1000 ms later.
    EXPECT_EQ(times(u"boite"_s), (std::vector<int>{0, 1000}));
    EXPECT_EQ(page()->editor().undoCount(), undos + 2);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"keyCard:1"_s); }, 5000));

    // The first key typed past the second moves below it; times and opacities are clamped.
    EXPECT_TRUE(motion()->setKeyField(0, u"atMs"_s, u"5000"_s));
    EXPECT_EQ(times(u"boite"_s), (std::vector<int>{1000, 5000}));
    // Indexes follow the sorted order: the key just moved to 5000 is now number 1, and 700000 is
    // cut to 600000.
    EXPECT_TRUE(motion()->setKeyField(1, u"atMs"_s, u"700000"_s));
    EXPECT_EQ(times(u"boite"_s), (std::vector<int>{1000, 600000}));
    EXPECT_TRUE(motion()->setKeyField(0, u"opacity"_s, u"150"_s));
    EXPECT_EQ(working(u"boite"_s).keys[0].opacity, 1.0);
    // Opacity is typed in percent and stored as a fraction: 50 becomes 0.5, while 150 above
    // stopped at 1.0.
    EXPECT_TRUE(motion()->setKeyField(0, u"opacity"_s, u"50"_s));
    EXPECT_EQ(working(u"boite"_s).keys[0].opacity, 0.5);
    EXPECT_TRUE(motion()->setKeyField(0, u"dx"_s, u"-12,5"_s));
    EXPECT_EQ(working(u"boite"_s).keys[0].dx, -12.5);
    const std::size_t before = page()->editor().undoCount();
    // Refused text returns false and leaves no undo step.
    EXPECT_FALSE(motion()->setKeyField(0, u"dx"_s, u"abc"_s));
    EXPECT_EQ(page()->editor().undoCount(), before);

    // At the preview time as the editor last changed; the same time again replaces that key.
    page()->editor().setPlayhead(1234.6);
    // Moving the playhead alone does not refresh the label; choosing the same tab again does.
    EXPECT_EQ(motion()->addLabel(), u"Ajouter une clé"_s);
    page()->editor().setTab(2);
    EXPECT_EQ(motion()->addLabel(), u"Clé à 1.23 s"_s);
    motion()->addKey();
    motion()->addKey();
    // 1234.6 is rounded to 1235 for the key, though the label shows 1.23 s. The second addKey
    // finds a key at that time, so there are three keys and not four.
    EXPECT_EQ(times(u"boite"_s), (std::vector<int>{1000, 1235, 600000}));
    EXPECT_TRUE(shown(u"switch:keysLoop"_s));
    // The three cards and the continuous motion below them, the entry above.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"keyCard:2"_s); }, 5000));
    QQuickItem* scroller = item(u"propertiesScroller"_s);
    QQuickItem* keys = item(u"section:keys"_s);
    // Measured in the content's own coordinates, so the result does not depend on the current
    // scroll; the 200 subtracted below leaves room for the section above.
    const double top = keys->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
    scroller->setProperty("contentY", top - 200);
    shoot(window_, "motion-tab-keys.png");
    // Content height less visible height is the furthest scroll, which brings the end of the panel
    // into the picture.
    scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
    shoot(window_, "motion-tab-keys-loop.png");
    scroller->setProperty("contentY", 0);
    // Index 2 is the last key in time, the one held at 600000.
    motion()->removeKey(2);
    EXPECT_EQ(times(u"boite"_s), (std::vector<int>{1000, 1235}));
    motion()->setKeysLoop(true);
    EXPECT_TRUE(working(u"boite"_s).keysLoop);
    // Clearing also switches the loop off, and the single undo below brings both keys back.
    motion()->clearKeys();
    EXPECT_TRUE(working(u"boite"_s).keys.empty());
    EXPECT_FALSE(working(u"boite"_s).keysLoop);
    page()->undo();
    EXPECT_EQ(times(u"boite"_s), (std::vector<int>{1000, 1235}));
}
