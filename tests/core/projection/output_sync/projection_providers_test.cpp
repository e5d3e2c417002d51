/*
 * Checks that the projection objects are built inside a profile scope and reach the windows made
 * by the factory given to setOutputPlatform. The first test takes one controller from reading mode
 * to a live show, reads the calls its ScriptedWindows recorded, then switches profile to see which
 * windows survive. One factory and one list of windows serve both profiles, so the steps depend on
 * their order. The second test converts settings without any scope.
 */
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/database/app_databases.h"
#include "core/services/projection/output_synchronizer.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/core/projection/output_sync/scripted_windows.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// What a profile scope binds for projection: its stores and its settings, on a real user database.
std::vector<ProviderOverride> profileOverrides(const QString& folder)
{
    auto projection = std::make_shared<ProjectionStore>(folder);
    projection->preload();
    std::shared_ptr<SqliteConnection> user = AppDatabases::openUser(folder).result();
    // Opening the service is asynchronous; waiting here lets the override bind the service itself
    // and not a pending task.
    std::shared_ptr<SettingsService> settings = test::await(SettingsService::open(user));
    return {projectionStoreProvider().overrideWithValue(projection),
            outputStoreProvider().overrideWithValue(std::make_shared<OutputStore>(folder)),
            settingsServiceProvider().overrideWithValue(settings)};
}

} // namespace

// The projection objects live in the profile scope: a switch builds new ones, with new output windows, and the
// controller drives the windows the application gave.
TEST(ProjectionProviders, BuiltPerProfileScopeAndWiredToTheOutputWindows)
{
    // Each profile has its own folder. Both are declared before the scopes, so the folders are
    // removed only after the objects that use them are destroyed.
    QTemporaryDir first;
    QTemporaryDir second;
    // Weak pointers watch the windows without keeping them alive; strong ones would make the
    // expired() check on the former profile fail.
    std::vector<std::weak_ptr<test::ScriptedWindows>> made;
    OutputPlatform platform;
    platform.windows = [&made] {
        auto windows = std::make_shared<test::ScriptedWindows>();
        made.push_back(windows);
        return windows;
    };
    platform.displays = [] {
        return std::vector<OutputDisplay>{{QStringLiteral("DP-0"), QRectF(0, 0, 1920, 1080), true, 1},
                                          {QStringLiteral("HDMI-1"), QRectF(1920, 0, 1920, 1080), false, 2}};
    };
    setOutputPlatform(platform);

    ProviderScope root;
    ScopeHost host(root);
    {
        ProviderScope& scope = host.scopeFor(QStringLiteral("a#0"), profileOverrides(first.path()));
        std::shared_ptr<ProjectionController> controller = scope.read(projectionControllerProvider());
        EXPECT_TRUE(root.liveProviders().isEmpty());
        for (const char* name :
             {"projectorWindows", "screensController", "outputSync", "projectionMode", "projectionController"})
            EXPECT_TRUE(scope.liveProviders().contains(QString::fromUtf8(name))) << name;

        // The controller follows the profile's usage mode: nothing goes live in reading mode.
        auto settings = scope.read(settingsControllerProvider());
        settings->setMode(AppMode::lecture).waitForFinished();
        controller->start();
        EXPECT_FALSE(controller->state().live);
        settings->setMode(AppMode::projection).waitForFinished();

        ProjectedContent content;
        content.layer = ProjectionLayer::cantiques;
        content.key = QStringLiteral("c1");
        controller->show(content);
        controller->start();
        ASSERT_EQ(made.size(), 1u);
        auto windows = made[0].lock();
        ASSERT_TRUE(windows);
        ASSERT_EQ(windows->of("show").size(), 1u);
        EXPECT_EQ(windows->of("show")[0].output, "ecran-1");
        // The second display starts at x = 1920, so these bounds show that the output went there
        // and not to the display at 0.
        EXPECT_EQ(windows->of("show")[0].arguments.at("bounds"), Json::array({1920.0, 0.0, 1920.0, 1080.0}));
        // The standard templates follow the projection settings.
        EXPECT_TRUE(windows->of("show")[0].arguments.at("templates").contains("cantiques"));

        // The page the controller projects reaches the payloads.
        const Json page = {{"url", "https://exemple.org/chants"}};
        controller->setWeb(page);
        QCoreApplication::processEvents();
        ASSERT_EQ(windows->of("update").size(), 1u);
        EXPECT_EQ(windows->of("update")[0].arguments.at("web"), page);
    }
    // Another key makes the host drop the former scope. The block above has ended, so its local
    // shared pointers to the controller, settings and windows no longer hold the old objects.
    host.scopeFor(QStringLiteral("b#1"), profileOverrides(second.path())).read(projectionControllerProvider());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[0].expired()) << "the former profile's objects are released";
    EXPECT_FALSE(made[1].expired());

    // The scope goes first, while the platform is still set. The platform is then reset because
    // its factory refers to the local `made`, and pending file writes finish before the temporary
    // folders are deleted.
    host.clear();
    setOutputPlatform({});
    FileWriteChain::waitForAll();
}

TEST(ProjectionProviders, StandardTemplatesTakeTheLookOfTheProjectionSettings)
{
    ProjectionSettings settings;
    settings.font = QStringLiteral("Inter");
    settings.size = 80;
    settings.vertical = ProjectionVertical::top;
    settings.spectrumPosition = ProjectionVertical::top;
    settings.maxVerses = 3;
    settings.bold = true;
    // The conversion also changes the enum type, from ProjectionVertical to SettingsVertical, for
    // two separate fields, so each is checked.
    const StandardTemplateSettings t = standardTemplateSettings(settings);
    EXPECT_EQ(t.font, "Inter");
    EXPECT_EQ(t.size, 80);
    EXPECT_EQ(t.vertical, SettingsVertical::top);
    EXPECT_EQ(t.spectrumPosition, SettingsVertical::top);
    EXPECT_EQ(t.maxVerses, 3);
    EXPECT_TRUE(t.bold);
    EXPECT_EQ(t.textColor, settings.textColor());
}
