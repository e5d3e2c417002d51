// The properties panel of the chosen elements in the real main window: numbers typed with a comma reach the
// element and text that is no number is refused with the error outline; a picture that cannot be copied into the
// projection folder changes nothing and tells why; the icon section's picker opens on the current icon; a colour
// picked after the selection changed reaches nothing; and pictures of the shape tab for one and for several
// elements, of the video section and of the shadow section with its dial.
#include "app/controllers/templates/element_properties_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/models/templates/num_field.h"
#include "core/session/projection_providers.h"
#include "tests/app/templates/template_editor_page/panel_page.h"
#include "tests/support/main_window_test.h"
#include "ui/theme.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

SlideTemplate panelTemplate()
{
    SlideTemplate t;
    t.id = u"panneau"_s;
    t.name = u"Panneau"_s;
    TemplateElement rect(u"rect"_s, ElementType::rect, QRectF(200, 150, 600, 300));
    rect.fill = 0xFFE53935;
    rect.radius = 24;
    TemplateElement text(u"texte"_s, ElementType::text, QRectF(900, 200, 700, 160));
    text.text = u"Bienvenue"_s;
    text.fill = 0xFF1E88E5;
    TemplateElement ellipse(u"ellipse"_s, ElementType::ellipse, QRectF(300, 600, 400, 300));
    ellipse.fill = 0xFFE53935;
    ellipse.shadow = true;
    ellipse.shadowDx = 6;
    ellipse.shadowDy = -6;
    TemplateElement image(u"image"_s, ElementType::image, QRectF(1000, 500, 640, 360));
    TemplateElement video(u"video"_s, ElementType::video, QRectF(100, 100, 480, 270));
    video.imagePath = u"C:\\Vidéos\\chorale de Noël.mp4"_s;
    video.videoLoop = true;
    TemplateElement icon(u"icone"_s, ElementType::icon, QRectF(1500, 80, 200, 200));
    icon.icon = u"music"_s;
    t.elements = {rect, text, ellipse, image, video, icon};
    return t;
}

class PropertiesPanel : public test::PanelPageTest {
protected:
    const TemplateElement& element(const QString& id) const { return *editor().byId(id); }
    QObject* inPanel(const QString& name) const { return item(u"elementProperties"_s)->findChild<QObject*>(name); }

    void SetUp() override
    {
        test::PanelPageTest::SetUp();
        start();
        scope()->read(screensControllerProvider())->saveTemplate(panelTemplate());
        router()->go(u"/modeles"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
        editor().open(u"panneau"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"element:icone"_s) && panel(); }, 10000));
    }
    // Chooses the elements, the first primary, and waits for the shape tab built for them.
    void choose(const QStringList& ids)
    {
        editor().setSelected(ids.first());
        editor().setOthers(ids.mid(1));
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"shapeTab"_s) && shown(u"field:rect.x"_s); }));
    }
    QQuickItem* input(const QString& key) const
    {
        QQuickItem* field = item(u"field:"_s + key);
        return field ? field->findChild<QQuickItem*>(u"numInput"_s) : nullptr;
    }
    void typeInto(const QString& key, const QString& text)
    {
        QQuickItem* field = input(key);
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        ASSERT_TRUE(test::processEventsUntil([&] { return field->hasActiveFocus(); }));
        QMetaObject::invokeMethod(field, "selectAll");
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window_, &press);
            QCoreApplication::sendEvent(window_, &release);
        }
        QTest::keyClick(window_, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // The scroll list of the panel brought to `name`, so a picture shows it.
    void scrollTo(const QString& name)
    {
        QQuickItem* target = item(name);
        QQuickItem* list = item(u"shapeTab"_s);
        QQuickItem* flick = list ? list->parentItem() : nullptr;
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        ASSERT_TRUE(target && flick);
        const double y = target->mapToItem(list, QPointF(0, 0)).y();
        flick->setProperty("contentY", std::max(0.0, y - 10));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(PropertiesPanel, NumbersTypedWithACommaAreStoredAndTextThatIsNoNumberIsRefused)
{
    choose({u"rect"_s});
    EXPECT_EQ(input(u"rect.x"_s)->property("text").toString(), u"200"_s);
    shoot(window_, "template-editor-shape-tab-one-rectangle.png");

    typeInto(u"rect.x"_s, u"12,5"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return element(u"rect"_s).rect.x() == 12.5; }));
    EXPECT_EQ(element(u"rect"_s).rect.size(), QSizeF(600, 300));
    EXPECT_EQ(editor().undoCount(), 1u);

    // Letters are not even typed; a text of digits and marks that is no number is refused with the outline.
    QQuickItem* field = item(u"field:rect.y"_s);
    typeInto(u"rect.y"_s, u"abc"_s);
    EXPECT_FALSE(field->property("refused").toBool());
    typeInto(u"rect.y"_s, u"1.2.3"_s);
    EXPECT_TRUE(field->property("refused").toBool());
    QObject* outline = field->findChild<QObject*>(u"numOutline"_s);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->property("border").value<QObject*>()->property("color").value<QColor>(), ui::Theme().error());
    EXPECT_EQ(element(u"rect"_s).rect.y(), 150);
    EXPECT_EQ(editor().undoCount(), 1u);
    // The next rebuild shows the value again.
    editor().undoRedo(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return !field->property("refused").toBool(); }));
    EXPECT_EQ(input(u"rect.y"_s)->property("text").toString(), u"150"_s);
    EXPECT_EQ(input(u"rect.x"_s)->property("text").toString(), u"200"_s);
}

TEST_F(PropertiesPanel, SeveralElementsShowDashesWhereTheyDifferAndGreyWhatDoesNotFitAll)
{
    choose({u"rect"_s, u"texte"_s, u"ellipse"_s});
    EXPECT_EQ(panel()->title(), u"3 objets choisis"_s);
    EXPECT_TRUE(shown(u"manyHelp"_s));
    EXPECT_EQ(input(u"rect.x"_s)->property("text").toString(), QString());
    EXPECT_EQ(input(u"rect.x"_s)->property("placeholderText").toString(), u"—"_s);
    EXPECT_TRUE(item(u"swatch:fill"_s)->property("mixed").toBool());
    EXPECT_FALSE(item(u"section:fill"_s)->property("greyed").toBool());
    // "Texte" is there but not enabled, and "Forme" is shown.
    EXPECT_TRUE(shown(u"tab:1"_s));
    EXPECT_FALSE(item(u"tab:1"_s)->isEnabled());
    shoot(window_, "template-editor-shape-tab-three-elements.png");

    // A rectangle and a video: the fill is greyed, the outline is not.
    choose({u"rect"_s, u"video"_s});
    EXPECT_TRUE(item(u"section:fill"_s)->property("greyed").toBool());
    EXPECT_FALSE(item(u"section:stroke"_s)->property("greyed").toBool());
}

TEST_F(PropertiesPanel, TheVideoSectionShowsItsFileAndItsSwitchesExcludeEachOther)
{
    choose({u"video"_s});
    ASSERT_TRUE(shown(u"section:media"_s));
    EXPECT_EQ(item(u"videoName"_s)->property("text").toString(), u"chorale de Noël.mp4"_s);
    scrollTo(u"section:media"_s);
    shoot(window_, "template-editor-video-section.png");
    panel()->set(u"videoHideAtEnd"_s, true);
    EXPECT_FALSE(element(u"video"_s).videoLoop);
    EXPECT_TRUE(element(u"video"_s).videoHideAtEnd);
    EXPECT_EQ(editor().undoCount(), 1u);
}

TEST_F(PropertiesPanel, TheShadowSectionShowsItsDialAndADialGestureIsOneStep)
{
    choose({u"ellipse"_s});
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"angleDial"_s); }));
    EXPECT_EQ(input(u"shadowAngle"_s)->property("text").toString(), u"45"_s);
    EXPECT_EQ(input(u"shadowDistance"_s)->property("text").toString(), u"8.5"_s);
    scrollTo(u"section:shadow"_s);
    shoot(window_, "template-editor-shadow-section.png");

    // A drag on the dial from the right round to the top: straight up at the same distance, one step.
    const QPoint centre = centreOf(u"angleDial"_s);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, centre + QPoint(12, 0));
    for (int i = 1; i <= 6; ++i) {
        const double a = i * 15 * M_PI / 180;
        QTest::mouseMove(window_, centre + QPoint(int(std::lround(std::cos(a) * 12)), -int(std::lround(std::sin(a) * 12))));
    }
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, -12));
    ASSERT_TRUE(test::processEventsUntil([&] { return std::abs(element(u"ellipse"_s).shadowDx) < 1e-6; }));
    EXPECT_NEAR(element(u"ellipse"_s).shadowDy, -std::hypot(6.0, 6.0), 1e-6);
    EXPECT_EQ(editor().undoCount(), 1u);
}

TEST_F(PropertiesPanel, AnImageThatCannotBeCopiedChangesNothingAndSaysWhy)
{
    choose({u"image"_s});
    QTemporaryDir outside;
    const QString picture = outside.filePath(u"fond.png"_s);
    QImage pixels(32, 24, QImage::Format_RGB32);
    pixels.fill(Qt::darkGreen);
    ASSERT_TRUE(pixels.save(picture));
    // A file that cannot be read (gone from a removed drive once chosen) cannot be copied.
    QString chosen = outside.filePath(u"retire.png"_s);
    page()->setFileChooser([&](QStringList, QString label, QString title) -> QCoro::Task<std::optional<QString>> {
        EXPECT_EQ(label, u"Images"_s);
        EXPECT_EQ(title, u"Changer l'image…"_s);
        co_return chosen;
    });
    QSignalSpy snacks(page(), &TemplateEditorPageModel::snack);
    panel()->replaceImage();
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_TRUE(snacks[0][0].toString().startsWith(u"Image non importée : "_s)) << snacks[0][0].toString().toStdString();
    EXPECT_EQ(element(u"image"_s).imagePath, QString());
    EXPECT_EQ(editor().undoCount(), 0u);

    // A readable one is copied into the projection folder and replaces the picture as one step.
    chosen = picture;
    panel()->replaceImage();
    ASSERT_TRUE(test::processEventsUntil([&] { return !element(u"image"_s).imagePath.isEmpty(); }));
    EXPECT_NE(element(u"image"_s).imagePath, picture);
    EXPECT_TRUE(element(u"image"_s).imagePath.endsWith(u".png"_s));
    EXPECT_EQ(editor().undoCount(), 1u);
}

TEST_F(PropertiesPanel, TheIconPickerOpensOnTheCurrentIconAndAColourReachesOnlyTheElementsItWasPickedFor)
{
    choose({u"icone"_s});
    ASSERT_TRUE(shown(u"section:icon"_s));
    click(u"changeIcon"_s);
    QObject* picker = inPanel(u"iconPicker"_s);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(test::processEventsUntil([&] { return picker->property("visible").toBool(); }));
    EXPECT_EQ(picker->property("selected").toString(), u"music"_s);
    QMetaObject::invokeMethod(picker, "choose", Q_ARG(QVariant, u"microphone"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return element(u"icone"_s).icon == u"microphone"_s; }));

    // A colour dialog opened for the icon alone: once the rectangle is chosen too, its colour reaches nothing.
    QObject* dialog = inPanel(u"colorDialog"_s);
    ASSERT_TRUE(dialog);
    click(u"swatch:color"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->property("visible").toBool(); }));
    editor().pick(u"rect"_s, true);
    const json::Argb iconColour = element(u"icone"_s).color;
    const json::Argb rectColour = element(u"rect"_s).color;
    QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, QVariant::fromValue(QColor(u"#43A047"_s))));
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(test::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(element(u"icone"_s).color, iconColour);
    EXPECT_EQ(element(u"rect"_s).color, rectColour);

    // Picked for the elements still chosen: it reaches them.
    choose({u"icone"_s});
    click(u"swatch:color"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->property("visible").toBool(); }));
    QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, QVariant::fromValue(QColor(u"#43A047"_s))));
    ASSERT_TRUE(test::processEventsUntil([&] { return element(u"icone"_s).color == 0xFF43A047u; }));
}

TEST_F(PropertiesPanel, ThePanelWaitsForACanvasDragAndStartsAfreshOnlyForAnotherElementTabOrMode)
{
    choose({u"rect"_s});
    const double scale = page()->stage().value(u"scale"_s).toDouble();
    ASSERT_GT(scale, 0);
    page()->toggleSnap();
    // A point of the rectangle that the video in front does not cover.
    page()->press(700 * scale, 420 * scale, false);
    // Past the drag distance in screen pixels whatever the scale, then on.
    page()->drag(700 * scale + 40, 420 * scale);
    ASSERT_TRUE(page()->panelHeld());
    const int before = panel()->revision();
    for (int i = 1; i <= 10; ++i)
        page()->drag(700 * scale + 40 + 3 * i, 420 * scale);
    EXPECT_NE(element(u"rect"_s).rect.x(), 200);
    // Held: the panel still shows where the drag began.
    EXPECT_EQ(panel()->revision(), before);
    EXPECT_EQ(input(u"rect.x"_s)->property("text").toString(), u"200"_s);
    page()->release();
    const QString moved = numFieldText(element(u"rect"_s).rect.x());
    ASSERT_TRUE(test::processEventsUntil([&] { return input(u"rect.x"_s)->property("text").toString() == moved; }));

    // The proportion lock lasts while the same element stays chosen alone, and goes with another choice.
    panel()->setLockRatio(true);
    panel()->set(u"rect.w"_s, 300.0);
    EXPECT_EQ(element(u"rect"_s).rect.size(), QSizeF(300, 150));
    EXPECT_TRUE(panel()->lockRatio());
    choose({u"rect"_s, u"ellipse"_s});
    EXPECT_FALSE(panel()->lockRatio());
    panel()->setLockRatio(true);
    choose({u"ellipse"_s});
    EXPECT_FALSE(panel()->lockRatio());
}
