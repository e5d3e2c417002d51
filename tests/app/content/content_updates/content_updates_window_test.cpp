// Content-library updates in the real main window, against a scripted server that says who is signed in and what
// its catalogue holds: a check from the contents settings shows the banner above the page and the card's pending
// items, "Mes langues" lists the server's languages, "Plus tard" hides the banner until the list changes, and the
// menu's "Rechercher des mises à jour" says how many content updates wait.
#include "app/app/app_actions.h"
#include "app/app/la_sorel_app.h"
#include "app/controllers/content/content_updates_model.h"
#include "core/app/router.h"
#include "core/controllers/setup/setup_controller.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "tests/support/api_test_server.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace sorel::test {
namespace {

class ContentUpdatesWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        const QByteArray file = server_.origin().toUtf8() + "/files/nothing/";
        server_.route("GET", QStringLiteral("/api/auth/me/"), [](const LoggedRequest&) {
            return ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","first_name":"Ana","last_name":"Kabila","usage":"personal","profile_complete":true})");
        });
        server_.route("GET", QStringLiteral("/api/catalog/languages/"), [](const LoggedRequest&) {
            return ScriptedResponse::json(200, R"([{"code":"fr","name":"Français","icon":"🇫🇷","packages":1,"bibles":1},{"code":"sw","name":"Kiswahili"}])");
        });
        server_.route("GET", QStringLiteral("/api/catalog/packages/"), [file](const LoggedRequest&) {
            return ScriptedResponse::json(200, R"([{"id":1,"category":"meditations","category_name":"Méditations","language":"fr",)"
                                               R"("language_name":"Français","version":1,"size_bytes":10,"sha256":"00","download_url":")"
                                                   + file + R"(","message_count":2}])");
        });
        server_.route("GET", QStringLiteral("/api/library/bibles/"), [file](const LoggedRequest&) {
            return ScriptedResponse::json(200, R"([{"code":"lsg","category":"","name":"Louis Segond","language":"Français",)"
                                               R"("language_code":"fr","version":1,"sha256":"00","size_bytes":1,"verse_count":100,"download_url":")"
                                                   + file + R"("}])");
        });
        server_.route("GET", QStringLiteral("/api/library/songbooks/"), [](const LoggedRequest&) {
            return ScriptedResponse::json(200, "[]");
        });
        serverAddress_ = server_.origin();
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // A finished set-up opens the framed pages at the next start. The automatic check, 5 s after the start, is
        // off: on a loaded machine it came in the middle of the test.
        auto settings = scope()->read(settingsControllerProvider());
        await([&]() -> QCoro::Task<void> { co_await settings->setCheckUpdates(false); }());
        await(scope()->read(setupControllerProvider())->finish());
        stop();
        start();
    }

    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }
    QString text(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    int countShown(QQuickItem* root, const QString& name) const
    {
        int count = 0;
        for (QQuickItem* child : root ? root->childItems() : QList<QQuickItem*>{}) {
            if (child->objectName() == name && child->isVisible())
                ++count;
            count += countShown(child, name);
        }
        return count;
    }

    // Whether the named item's part of the next frame holds a saturated blue and a saturated red.
    bool flagDrawn(const QString& name)
    {
        QQuickItem* lead = item(name);
        if (!lead || !processEventsUntil([&] { return lead->isVisible() && lead->width() > 0; }))
            return false;
        const QImage frame = window_->grabWindow().convertToFormat(QImage::Format_ARGB32);
        const qreal ratio = window_->devicePixelRatio();
        const QRectF area = lead->mapRectToScene(QRectF(0, 0, lead->width(), lead->height()));
        bool blue = false, red = false;
        for (int y = int(area.top() * ratio); y < int(area.bottom() * ratio); ++y)
            for (int x = int(area.left() * ratio); x < int(area.right() * ratio); ++x) {
                if (!frame.valid(x, y))
                    continue;
                const QColor c = frame.pixelColor(x, y);
                blue = blue || (c.blue() > 120 && c.blue() > c.red() + 60 && c.blue() > c.green() + 30);
                red = red || (c.red() > 150 && c.red() > c.green() + 80 && c.red() > c.blue() + 60);
            }
        return blue && red;
    }

    ApiTestServer server_;
};

TEST_F(ContentUpdatesWindow, aCheckShowsTheBannerAndTheCardAndPuttingItOffHidesTheBanner)
{
    router()->go(QStringLiteral("/parametres?page=contenu"));
    ASSERT_TRUE(processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres?page=contenu") && router()->framed(); }, 30000))
        << router()->location().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("contentUpdateCheck")); }, 30000));
    // "Mes langues": the built-in package made French the chosen language.
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("myLanguage_sw")) != nullptr; }, 30000));
    EXPECT_TRUE(item(QStringLiteral("myLanguage_fr"))->property("checked").toBool());
    EXPECT_FALSE(item(QStringLiteral("myLanguage_sw"))->property("checked").toBool());
    EXPECT_EQ(text(QStringLiteral("myLanguageLead_sw")), QStringLiteral("SW")) << "no icon text: the code in capitals";
    // The server's flag is drawn in colour by the emoji font, not as a box: the French flag's blue and red.
    EXPECT_TRUE(flagDrawn(QStringLiteral("myLanguageLead_fr"))) << "the colour emoji font is found";
    EXPECT_FALSE(shown(QStringLiteral("updateBanner")));

    auto* updates = qobject_cast<app::ContentUpdatesModel*>(app()->contentUpdatesObject());
    ASSERT_TRUE(updates);
    click(QStringLiteral("contentUpdateCheck"));
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("updateBanner")); }, 30000))
        << updates->headline().toStdString() << " / " << updates->note().toStdString();
    const QStringList labels{QStringLiteral("Méditations — Français (nouveau : 2 messages)"),
                             QStringLiteral("Bible « Louis Segond » (nouveau)")};
    EXPECT_EQ(updates->labels(), labels);
    EXPECT_EQ(text(QStringLiteral("updateBannerText")), QStringLiteral("Mise à jour disponible : ") + labels.join(QStringLiteral(" · ")));
    EXPECT_EQ(text(QStringLiteral("contentUpdateHeadline")), QStringLiteral("2 mises à jour disponibles"));
    ASSERT_TRUE(processEventsUntil([&] { return countShown(window_->contentItem(), QStringLiteral("contentUpdateItem")) == 2; }));
    shoot(window_, "content-updates-banner.png");

    click(QStringLiteral("updateLater"));
    ASSERT_TRUE(processEventsUntil([&] { return !shown(QStringLiteral("updateBanner")); }))
        << "banner " << updates->banner().toStdString() << ", button at " << centreOf(QStringLiteral("updateLater")).x()
        << "," << centreOf(QStringLiteral("updateLater")).y() << ": " << updates->bannerText().toStdString();
    EXPECT_EQ(text(QStringLiteral("contentUpdateHeadline")), QStringLiteral("2 mises à jour disponibles")) << "the card still lists them";
    click(QStringLiteral("contentUpdateCheck"));
    ASSERT_TRUE(processEventsUntil([&] { return !updates->running(); }, 30000));
    EXPECT_FALSE(shown(QStringLiteral("updateBanner"))) << "the same list stays put off";
    shoot(window_, "contents-settings.png");

    // "Rechercher des mises à jour" of the menu checks the content too and says how many updates wait.
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    app()->actions()->run(QStringLiteral("checkUpdates"));
    ASSERT_TRUE(processEventsUntil([&] {
        for (const QList<QVariant>& snack : snacks)
            if (snack.value(0).toString() == QStringLiteral("2 mises à jour disponibles."))
                return true;
        return false;
    }, 30000));
}

} // namespace
} // namespace sorel::test
