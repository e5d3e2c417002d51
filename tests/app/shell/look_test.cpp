// The look of the frame in both themes: the rail draws the icon of each page (the filled one of the page shown)
// with its tooltip to the right of the button, and the settings draw the theme's own switch, whose knob moves
// right when it is turned on. With SOREL_SHOTS set, the rail and the settings pages are saved for review.
#include "tests/app/shell/shell_fixture.h"

#include "core/services/settings/settings_controller.h"
#include "core/session/profile_host.h"
#include "core/session/shell_providers.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/icon_catalog.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace sorel::test {

namespace {

QString glyphOf(const QString& name)
{
    const char32_t point = ui::iconNamed(name).codePoint;
    return QString::fromUcs4(&point, 1);
}

} // namespace

TEST_F(Shell, TheRailAndTheSettingsDrawTheThemesIconsSwitchAndTooltipInBothThemes)
{
    ProviderScope* scope = application_->profileHost()->scope();
    auto settings = scope->read(settingsControllerProvider());
    const QString unknownBox = glyphOf(QStringLiteral("no such icon"));

    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        const bool dark = mode == ThemeMode::dark;
        const std::string theme = dark ? "sombre" : "clair";
        settings->setThemeMode(mode);
        ASSERT_TRUE(test::processEventsUntil([&] { return app()->dark() == dark; })) << theme;

        router()->go(QStringLiteral("/parametres"));
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* heading = item(QStringLiteral("settingsHeading"));
            return heading && heading->property("text").toString() == QStringLiteral("Apparence");
        })) << theme;

        // Every rail button draws a glyph of the tables; the settings', selected, is the filled gear.
        QQuickItem* settingsButton = item(QStringLiteral("rail:/parametres"));
        ASSERT_TRUE(settingsButton);
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* icon = findItem(settingsButton, QStringLiteral("railIcon"));
            return icon && icon->property("text").toString() == glyphOf(QStringLiteral("bold:settings"));
        })) << theme;
        int railIcons = 0;
        for (QQuickItem* icon : test::visibleItemsNamed(item(QStringLiteral("navRail")), QStringLiteral("railIcon"))) {
            ++railIcons;
            EXPECT_NE(icon->property("text").toString(), unknownBox) << theme;
        }
        EXPECT_GE(railIcons, 4) << theme;

        // The switch's knob stands left when off and right when on.
        QQuickItem* keepAwake = item(QStringLiteral("keepAwakeSwitch"));
        ASSERT_TRUE(keepAwake);
        QQuickItem* track = findItem(keepAwake, QStringLiteral("switchTrack"));
        QQuickItem* knob = findItem(keepAwake, QStringLiteral("switchKnob"));
        ASSERT_TRUE(track && knob);
        auto knobOnTheRight = [&] { return knob->x() + knob->width() / 2 > track->width() / 2; };
        const bool on = keepAwake->property("checked").toBool();
        EXPECT_EQ(knobOnTheRight(), on) << theme;
        test::processEventsUntil([] { return false; }, 200);
        shoot(("parametres-apparence-" + theme + ".png").c_str());
        click(QStringLiteral("keepAwakeSwitch"));
        ASSERT_TRUE(test::processEventsUntil([&] { return keepAwake->property("checked").toBool() != on; })) << theme;
        EXPECT_TRUE(test::processEventsUntil([&] { return knobOnTheRight() != on; })) << theme;

        // The rail's tooltip opens to the right of its button, clear of it.
        QTest::mouseMove(window_, settingsButton->mapToScene(QPointF(34, 25)).toPoint());
        QObject* tip = settingsButton->findChild<QObject*>(QStringLiteral("plainToolTip"));
        ASSERT_TRUE(tip);
        ASSERT_TRUE(test::processEventsUntil([&] { return tip->property("opened").toBool(); })) << theme;
        EXPECT_GE(tip->property("x").toReal(), settingsButton->width()) << theme;
        test::processEventsUntil([] { return false; }, 200);
        shoot(("rail-" + theme + ".png").c_str());
        QTest::mouseMove(window_, QPoint(window_->width() / 2, window_->height() / 2));

        // The pages of check boxes, sliders and switches.
        for (const char* page : {"lecture", "navigateur", "sauvegarde"}) {
            router()->go(QStringLiteral("/parametres?page=") + QString::fromLatin1(page));
            ASSERT_TRUE(test::processEventsUntil([&] {
                return router()->location().endsWith(QString::fromLatin1(page));
            }));
            test::processEventsUntil([] { return false; }, 300);
            shoot(("parametres-" + std::string(page) + "-" + theme + ".png").c_str());
        }
    }
}

} // namespace sorel::test
