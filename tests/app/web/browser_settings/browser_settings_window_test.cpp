// The browser's settings page in the real main window: its rows show the saved options, its controls change
// them through the browser, and clearing asks first and says how it went.
#include "app/app/la_sorel_app.h"
#include "app/controllers/web/browser_settings_model.h"
#include "core/app/router.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/models/theme/sorel_colors.h"
#include "core/session/profile_session.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace sorel::test {
namespace {

// Drives the settings page as a user would, but through QML items looked up by object name, and
// checks results on both sides: the WebBrowserController read from the window's scope and the
// model the page itself holds. SetUp opens the page and waits until the options are loaded. The
// single test then runs in a fixed order: the ticks set for the colour checks are the ones the
// confirmation lists, and the snack count grows from one clearing to the next.
class BrowserSettingsPage : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would go on with a half-built window.
        if (HasFatalFailure())
            return;
        browser_ = scope()->read(webBrowserProvider());
        router()->go(QStringLiteral("/parametres?page=navigateur"));
        // The page is built after go() returns, and the tests look items up without waiting, so
        // its clear button must exist first.
        ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("browserClear")) != nullptr; }, 10000));
        QFuture<void> loading = browser_->ensureLoaded();
        ASSERT_TRUE(processEventsUntil([&loading] { return loading.isFinished(); }));
    }
    void TearDown() override
    {
        // Gives up this fixture's share first, so it does not keep the browser alive while the
        // base class tears the window down.
        browser_.reset();
        MainWindowTest::TearDown();
    }
    app::BrowserSettingsModel* model() const
    {
        QQuickItem* section = item(QStringLiteral("browserSettingsSection"));
        return section ? qobject_cast<app::BrowserSettingsModel*>(section->property("model").value<QObject*>()) : nullptr;
    }
    // A missing item counts as disabled, so a false answer alone does not prove that the button
    // exists.
    bool enabled(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isEnabled();
    }
    // Invokes clicked by name and sends no mouse event, so neither the item's place nor its
    // enabled state is tested here; enabled() covers the latter.
    void press(const QString& name)
    {
        QQuickItem* found = item(name);
        ASSERT_TRUE(found) << name.toStdString();
        QMetaObject::invokeMethod(found, "clicked");
    }

    std::shared_ptr<WebBrowserController> browser_;
};

TEST_F(BrowserSettingsPage, ControlsChangeTheOptionsAndClearingAsksThenSaysHowItWent)
{
    ASSERT_TRUE(model());
    EXPECT_EQ(item(QStringLiteral("settingsHeading"))->property("text").toString(), QStringLiteral("Navigateur"));
    EXPECT_EQ(item(QStringLiteral("browserHome"))->property("text").toString(), QString::fromLatin1(defaultWebHome));
    EXPECT_EQ(item(QStringLiteral("browserSleep"))->property("currentText").toString(), QStringLiteral("Après 10 min"));
    EXPECT_EQ(item(QStringLiteral("browserSearch"))->property("currentText").toString(), QStringLiteral("Google"));
    EXPECT_FALSE(item(QStringLiteral("browserClose"))->isVisible()) << "the browser is closed";

    QQuickItem* home = item(QStringLiteral("browserHome"));
    // Setting the text commits nothing until accepted is emitted. The spaces are trimmed and the
    // missing scheme becomes https.
    home->setProperty("text", QStringLiteral("  eglise.exemple.fr "));
    QMetaObject::invokeMethod(home, "accepted");
    EXPECT_EQ(browser_->state().options.home, QStringLiteral("https://eglise.exemple.fr"));

    QQuickItem* hideCursor = item(QStringLiteral("browserSwitch:hideCursor"));
    ASSERT_TRUE(hideCursor);
    EXPECT_TRUE(hideCursor->property("checked").toBool());
    // Emitting toggled leaves checked as it was. The option flips from true to false first, and
    // the switch then follows it, hence the wait.
    QMetaObject::invokeMethod(hideCursor, "toggled");
    EXPECT_FALSE(browser_->state().options.hideCursor);
    ASSERT_TRUE(processEventsUntil([&] { return !hideCursor->property("checked").toBool(); }));

    // Nothing ticked: nothing to clear.
    model()->setTicked(QStringLiteral("cookies"), false);
    model()->setTicked(QStringLiteral("cache"), false);
    EXPECT_FALSE(enabled(QStringLiteral("browserClear")));
    // Its label keeps its contrast either way: the disabled colour on the surface, or the danger fill's own label
    // (white on the faded salmon fill was 1.8:1).
    const ThemeRoles roles = ThemeRoles::of(true);
    auto labelColour = [&] { return item(QStringLiteral("browserClearLabel"))->property("color").value<QColor>().rgba(); };
    ASSERT_TRUE(processEventsUntil([&] { return labelColour() == roles.disabled; }));
    EXPECT_GE(contrastRatio(roles.disabled, SorelColors::dark().surface), 3.0);
    model()->setTicked(QStringLiteral("cookies"), true);
    model()->setTicked(QStringLiteral("cache"), true);
    ASSERT_TRUE(enabled(QStringLiteral("browserClear")));
    ASSERT_TRUE(processEventsUntil([&] { return labelColour() == roles.onDanger; }));
    EXPECT_GE(contrastRatio(roles.onDanger, roles.danger), 4.5);

    // Created before the press so that the first message is caught.
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    press(QStringLiteral("browserClear"));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("confirmAccept")) != nullptr; }));
    EXPECT_EQ(model()->confirmation(),
              QStringLiteral("• Cookies et données des sites : vous serez déconnecté des sites.\n"
                             "• Images et fichiers en cache."));
    shoot(window_, "parametres-navigateur.png");
    // "Effacer" is the filled red button of data that goes for good, not the accent-blue one.
    {
        QQuickItem* accept = item(QStringLiteral("confirmAccept"));
        const QObject* dialog = window_->findChild<QObject*>(QStringLiteral("browserClearConfirm"));
        ASSERT_TRUE(dialog);
        // A grab during the opening transition could catch the button half faded.
        ASSERT_TRUE(processEventsUntil([&] { return dialog->property("opened").toBool(); }));
        const QImage shown = window_->grabWindow();
        // Four pixels in from the left edge, at mid-height, lies on the fill and not on the label.
        const QPointF inside = accept->mapToScene(QPointF(4, accept->height() / 2));
        // The grabbed image is in device pixels: at a ratio of 2, scene point (100, 50) is pixel
        // (200, 100).
        const qreal ratio = shown.devicePixelRatio();
        const QColor fill = shown.pixelColor(int(inside.x() * ratio), int(inside.y() * ratio));
        EXPECT_GT(fill.red(), fill.blue() + 60) << fill.name().toStdString();
        EXPECT_GT(fill.red(), fill.green() + 60) << fill.name().toStdString();
    }
    press(QStringLiteral("confirmAccept"));
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 1; }, 30000));
    EXPECT_EQ(snacks.at(0).at(0).toString(), QStringLiteral("Données de navigation effacées"));
    EXPECT_FALSE(model()->clearing());

    model()->setTicked(QStringLiteral("history"), true);
    // Called on the model directly, so no dialog comes up this time.
    model()->clear();
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 2; }, 30000));
    EXPECT_EQ(snacks.at(1).at(0).toString(),
              QStringLiteral("Une partie des données n'a pas pu être effacée (l'historique et les autorisations ne "
                             "s'effacent pas avec ce moteur web)."));
}

} // namespace
} // namespace sorel::test
