// The speaker badge drawn alone: a person icon without a speaker, the initials without a portrait, the portrait
// (decoded once, through the engine's image provider) cropped to the square when there is one; and a sidebar
// without any speaker, whose picker offers "Choisir l'orateur" and opens nothing.
#include "app/controllers/library/library_sidebar_model.h"
#include "app/services/library/speaker_portraits.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_service.h"
#include "tests/core/library/content_library/library_fixture.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QByteArray redPicture()
{
    QImage picture(50, 100, QImage::Format_RGB32);
    picture.fill(QColor(220, 20, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(SpeakerBadge, ShowsAPersonInitialsOrThePortraitDecodedOnce)
{
    const QString portrait = app::SpeakerPortraits::instance().source(QStringLiteral("Marie / Claire"), redPicture());
    const int before = app::SpeakerPortraits::instance().decodings();
    test::RenderedScene scene = test::renderQml(R"(
import QtQuick
import LaSorel
Row {
    property string portrait
    SpeakerBadge { objectName: "none" }
    SpeakerBadge { objectName: "initials"; speaker: ({ name: "Jean Marc Dupont", initials: "JD", portrait: "" }) }
    SpeakerBadge { objectName: "portrait"; speaker: ({ name: "Marie / Claire", initials: "MC", portrait: parent.portrait }) }
    SpeakerBadge { objectName: "again"; speaker: ({ name: "Marie / Claire", initials: "MC", portrait: parent.portrait }) }
}
)", QSize(200, 60), {{QStringLiteral("portrait"), portrait}}, [](QQmlEngine& engine) {
        engine.addImageProvider(QStringLiteral("portraits"), new app::SpeakerPortraitProvider);
    });
    const auto shows = [&](const char* name) { return scene.find<QQuickItem>(name)->property("shows").toString(); };
    EXPECT_EQ(shows("none"), QStringLiteral("person"));
    EXPECT_EQ(shows("initials"), QStringLiteral("initials"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return shows("portrait") == QStringLiteral("portrait") && shows("again") == QStringLiteral("portrait");
    }));
    EXPECT_EQ(app::SpeakerPortraits::instance().decodings(), before + 1);
    // The tall picture covers the square from edge to edge, inside its rounded corners.
    const QImage shot = scene.grab();
    for (const QPoint point : {QPoint(81, 20), QPoint(118, 20), QPoint(100, 1), QPoint(100, 38)})
        EXPECT_GT(qRed(shot.pixel(point)), 180) << point.x() << "," << point.y();
    EXPECT_LT(qRed(shot.pixel(80, 0)), 60);
}

class EmptyLibrary : public test::ContentLibrary {};

TEST_F(EmptyLibrary, WithoutSpeakersThePickerOffersToChooseAndHasNoRows)
{
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& profile = host.scopeFor(
        QStringLiteral("profil#1"),
        {databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_)),
         settingsServiceProvider().overrideWithValue(test::await(SettingsService::open(databases_.user())))});
    app::LibrarySidebarModel model(&profile, nullptr, std::nullopt);
    ASSERT_TRUE(model.available());
    ASSERT_TRUE(test::processEventsUntil([&] { return model.hasState() && !model.loading(); }));
    EXPECT_TRUE(model.speakers().isEmpty());
    EXPECT_TRUE(model.speaker().isEmpty());
    EXPECT_EQ(model.speakerTooltip(), QStringLiteral("Choisir l'orateur"));
    // The new database's sermon category has no package yet.
    EXPECT_EQ(model.listCase(), QStringLiteral("notInstalled"));
    EXPECT_TRUE(model.notInstalledText().contains(QStringLiteral("Français")));
}
