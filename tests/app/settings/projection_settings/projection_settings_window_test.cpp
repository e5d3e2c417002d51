// The projection page of the settings in the real main window, in the French interface with its typography on, as
// the program shows it: "Typographie française" is on by default, the page's texts are typeset where they are shown,
// and the switch turns the setting off in the projection settings the outputs draw with.
#include "app/app/la_sorel_app.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace sorel::test {
namespace {

using namespace Qt::StringLiterals;

// Whether a visible text item under `at` shows exactly `text`.
bool showsText(QQuickItem* at, const QString& text)
{
    for (QQuickItem* child : at->childItems()) {
        if (child->isVisible() && child->property("text").toString() == text)
            return true;
        if (showsText(child, text))
            return true;
    }
    return false;
}

class ProjectionSettingsWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        setFrenchTypography(true);
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        router()->go(u"/parametres?page=projection"_s);
        ASSERT_TRUE(processEventsUntil([&] { return shown(u"frenchTypographySwitch"_s); }, 30000));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        setFrenchTypography(false);
    }
};

TEST_F(ProjectionSettingsWindow, FrenchTypographyIsOnByDefaultShownTypesetAndItsSwitchTurnsItOff)
{
    auto projection = scope()->read(projectionControllerProvider());
    EXPECT_TRUE(projection->state().settings.frenchTypography);
    QQuickItem* toggle = item(u"frenchTypographySwitch"_s);
    EXPECT_TRUE(toggle->property("checked").toBool());

    // The catalogue writes "avant ; : ! ? et dans « »" with ordinary spaces; the page shows them narrow and
    // unbreakable, and the apostrophe of another row as ’.
    EXPECT_TRUE(showsText(window_->contentItem(),
        u"Espaces insécables avant\u202F;\u00A0:\u202F!\u202F? et dans «\u202F», apostrophe typographique"_s));
    EXPECT_TRUE(showsText(window_->contentItem(), u"Afficher les surlignages à l’écran"_s));

    toggle->setProperty("checked", false);
    QMetaObject::invokeMethod(toggle, "toggled");
    ASSERT_TRUE(processEventsUntil([&] { return !projection->state().settings.frenchTypography; }));
    EXPECT_FALSE(toggle->property("checked").toBool());
}

} // namespace
} // namespace sorel::test
