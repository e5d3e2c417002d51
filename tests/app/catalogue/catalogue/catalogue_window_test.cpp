// The online catalogue in the real main window, against our own server program on a free port, signed in: the
// images' catalogue side with a download (its snack and its tick, the picture in the library, the server told),
// the announcements' catalogue, empty and with an announcement published, the scores page's switch with a score
// download, the template editor's switch shared with the announcements page, and the colour strip of the
// backgrounds panel.
#include "app/app/la_sorel_app.h"
#include "core/app/router.h"
#include "core/controllers/account/account_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/templates/slide_template.h"
#include "core/session/projection_providers.h"
#include "core/session/sync_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/solfa/score_musicxml.h"
#include "core/services/templates/theme_package.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/api_test_server.h"
#include "tests/support/secret_service.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>

#include <cmath>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

QByteArray pngOf(QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CatalogueWindowTest : public test::MainWindowTest {
protected:
    // Starts the program on a profile whose server is `origin`.
    void startOn(const QString& origin)
    {
        serverAddress_ = origin;
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window_->resize(1600, 1040);
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QQuickItem* root = item(u"applicationLoader"_s);
            return root && root->height() == 1040 && root->width() == 1600;
        }));
    }
    // Scrolls the flickable that holds a named item until the item is inside the window.
    void reveal(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target);
        for (QQuickItem* up = target->parentItem(); up; up = up->parentItem()) {
            if (!up->property("contentHeight").isValid() || !up->property("contentY").isValid())
                continue;
            QQuickItem* content = up->property("contentItem").value<QQuickItem*>();
            if (!content)
                continue;
            const double y = target->mapToItem(content, QPointF(0, 0)).y();
            const double most = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
            up->setProperty("contentY", std::min(most, std::max(0.0, y - up->height() / 2)));
            break;
        }
    }
};

// Our own server program on a free port, its catalogue filled through its command line, and the window signed in
// as a registered user with the code the server printed, so every authorised request of the catalogue is real.
// The account's tokens go to a keyring of the test's own: each test runs again in a process on a session bus of
// its own, and the first process only reports that run.
class CatalogueWindow : public CatalogueWindowTest {
protected:
    void SetUp() override
    {
        if (!test::onOwnBus())
            return;
        if (!test::startSecretService(keyring_.path()))
            GTEST_SKIP() << "no Secret Service can run here (no session bus or no gnome-keyring-daemon)";
        fillCatalogue();
        if (HasFailure())
            return;
        ASSERT_TRUE(server_.start()) << server_.output().toStdString();
        startOn(server_.origin());
        if (HasFatalFailure())
            return;
        signIn();
    }

    QString id(const QString& title) const { return ids_.value(title); }
    QString tile(const QString& title) const { return u"catalogueTile:"_s + id(title); }

    QTemporaryDir files_;
    QTemporaryDir keyring_;
    QTemporaryDir serverData_;
    test::ServerProcess server_{serverData_.path()};

private:
    // A picture with its preview, a colour and a gradient, and one of our scores.
    void fillCatalogue()
    {
        const QString picture = files_.filePath(u"lac.png"_s);
        test::writeFile(picture, pngOf(QColor(30, 144, 255)));
        ScoreEntry score;
        score.id = u"au-pied"_s;
        score.doc = SolfaDoc::empty(u"Au pied de la croix"_s);
        const QString scoreFile = files_.filePath(u"Au pied de la croix.musicxml"_s);
        test::writeFile(scoreFile, ScoreMusicXml::exportScore(score).toUtf8());
        const test::CatalogueContent contents[] = {
            {picture, u"image"_s, u"Lac bleu"_s, picture},
            {u"#1E90FF"_s, u"color"_s, u"Bleu"_s},
            {u"#112233,#AA4466"_s, u"color"_s, u"Nuit"_s},
            {scoreFile, u"score"_s},
        };
        for (const test::CatalogueContent& content : contents) {
            const QString added = test::addCatalogueContent(serverData_.path(), content);
            ids_.insert(content.title.isEmpty() ? QFileInfo(content.file).completeBaseName() : content.title, added);
        }
    }

    // Registers as a user does, with the code the server printed, which ends signed in on the account's profile.
    void signIn()
    {
        const QString email = u"ana@eglise.cd"_s;
        const QString password = u"Lemera-2024"_s;
        auto account = scope()->read(accountControllerProvider());
        PendingRegistration pending =
            test::await(account->startRegistration(email, test::completeProfile(AccountUsage::church)));
        const QString code = server_.registrationCode(email);
        ASSERT_EQ(code.size(), 6) << server_.output().toStdString();
        pending = test::await(account->verifyCode(pending, code));
        test::await(account->completeRegistration(pending, password, password));
        ASSERT_TRUE(test::processEventsUntil([&] {
            const std::optional<AccountState> state = scope()->read(accountControllerProvider())->state();
            return state && state->account && !state->busy && !router()->accountGate();
        }, 30'000)) << server_.output().toStdString();
        // The account's first sync restores it meanwhile, scores among the rest: the test goes on once it is over.
        ASSERT_TRUE(test::processEventsUntil([&] {
            const CloudSyncState sync = scope()->read(cloudSyncControllerProvider())->state();
            return sync.lastSync && !sync.busy;
        }, 60'000)) << scope()->read(cloudSyncControllerProvider())->state().erreur.value_or(QString()).toStdString();
    }

    QHash<QString, QString> ids_; // by title
};

// A scripted server, for the catalogue our server cannot hold: it refuses to store a colour that does not read.
class ScriptedCatalogueWindow : public CatalogueWindowTest {
protected:
    void SetUp() override
    {
        server_.route("GET", u"/api/content/items/"_s, [](const test::LoggedRequest& request) {
            if (!request.query.contains({u"kind"_s, u"color"_s}))
                return test::ScriptedResponse::json(200, R"({"count":0,"results":[]})");
            return test::ScriptedResponse::json(200, R"({"count":2,"results":[
                {"id":"bleu","kind":"color","title":"Bleu","color":"#1E90FF"},
                {"id":"rien","kind":"color","title":"Rien","color":"bleu"}]})");
        });
        startOn(server_.origin());
    }

    test::ApiTestServer server_;
};

TEST_F(CatalogueWindow, anImageDownloadedFromTheImagesCatalogueLandsInTheLibrary)
{
    if (test::ranOnOwnBus())
        return;
    router()->go(u"/mediatheque"_s);
    click(u"mediaRow:images"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(tile(u"Lac bleu"_s)); }));
    QQuickItem* preview = test::findItem(item(tile(u"Lac bleu"_s)), u"tilePreview"_s);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(test::processEventsUntil([&] { return preview->isVisible() && preview->property("status").toInt() == 1; }));
    shoot(window_, "catalogue-images.png");

    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    click(tile(u"Lac bleu"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(), u"« Lac bleu » téléchargé : c'est votre copie, modifiable à votre guise."_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"tileTick"_s); }));
    auto media = scope()->read(mediaControllerProvider());
    ASSERT_TRUE(test::processEventsUntil([&] { return media->state() && media->state()->images.size() == 1; }));
    EXPECT_TRUE(media->state()->images[0].path.endsWith(u"Lac bleu.png"_s));
    EXPECT_EQ(test::readFile(media->state()->images[0].path), test::readFile(files_.filePath(u"lac.png"_s)));
    // The signed-in account told the server of it.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return server_.output().contains(u"Contenu téléchargé : %1 par le compte"_s.arg(id(u"Lac bleu"_s)));
    })) << server_.output().toStdString();
    shoot(window_, "catalogue-images-downloaded.png");

    // The choice holds for every page of images, and the videos keep their own side.
    click(u"mediaRow:videos"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"localSide"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
}

TEST_F(CatalogueWindow, theAnnouncementsCatalogueSaysWhenNothingIsPublished)
{
    if (test::ranOnOwnBus())
        return;
    router()->go(u"/annonces"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueEmpty"_s); }));
    shoot(window_, "catalogue-announcements.png");
    click(u"localSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"catalogueEmpty"_s); }));
}

TEST_F(CatalogueWindow, anAnnouncementPublishedWhileTheServerRunsIsDownloadedIntoTheAnnouncements)
{
    if (test::ranOnOwnBus())
        return;
    SlideTemplate announcement;
    announcement.id = u"culte"_s;
    announcement.name = u"Culte de rentrée"_s;
    const QString package = files_.filePath(u"rentree.lstheme"_s);
    ThemePackage::build(u"announcement"_s, u"Rentrée"_s, {announcement.toJson()}, {}, package);
    const QString published = test::addCatalogueContent(serverData_.path(), {package, u"announcement"_s, u"Rentrée"_s});
    ASSERT_FALSE(published.isEmpty());

    router()->go(u"/annonces"_s);
    click(u"catalogueSide"_s);
    const QString tile = u"catalogueTile:"_s + published;
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(tile); }));
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    click(tile);
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(), u"« Rentrée » téléchargé : c'est votre copie, modifiable à votre guise."_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"tileTick"_s); }));
    auto announcements = scope()->read(announcementsControllerProvider());
    const auto& items = announcements->state().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, u"Culte de rentrée"_s);
    EXPECT_NE(items[0].id, u"culte"_s); // a new announcement of the profile
    shoot(window_, "catalogue-announcements-downloaded.png");
}

TEST_F(CatalogueWindow, theScoresPageSwitchesToTheCataloguesScoresAndADownloadedScoreJoinsTheProfilesScores)
{
    if (test::ranOnOwnBus())
        return;
    router()->go(u"/partitions"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
    EXPECT_TRUE(shown(u"myScores"_s));
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(tile(u"Au pied de la croix"_s)); }));
    EXPECT_FALSE(shown(u"myScores"_s));
    EXPECT_TRUE(item(u"catalogueSide"_s)->property("checked").toBool());
    EXPECT_FALSE(item(u"localSide"_s)->property("checked").toBool());
    shoot(window_, "catalogue-scores.png");

    auto scores = scope()->read(scoresControllerProvider());
    const std::size_t before = scores->state().entries.size();
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    click(tile(u"Au pied de la croix"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(),
              u"« Au pied de la croix » téléchargé : c'est votre copie, modifiable à votre guise."_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"tileTick"_s); }));
    ASSERT_EQ(scores->state().entries.size(), before + 1);
    EXPECT_EQ(scores->state().entries.front()->doc->title, u"Au pied de la croix"_s);
    EXPECT_NE(scores->state().entries.front()->id, u"au-pied"_s); // a new score of the profile

    // The choice outlives the page: back on the scores, the catalogue is still shown, until "Mes partitions".
    router()->go(u"/mediatheque"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(u"scoresView"_s); }));
    router()->go(u"/partitions"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(tile(u"Au pied de la croix"_s)); }));
    click(u"localSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"myScores"_s); }));
    EXPECT_FALSE(item(tile(u"Au pied de la croix"_s)));
}

TEST_F(CatalogueWindow, theTemplateEditorShowsTheCatalogueOfItsKindAsTheOtherPagesOfThatKindDo)
{
    if (test::ranOnOwnBus())
        return;
    // Slide templates and announcements are two kinds: each editor follows its own.
    router()->go(u"/modeles"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"myTemplates"_s); }));
    EXPECT_TRUE(item(u"contentSourceView:template"_s));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueEmpty"_s); }));
    EXPECT_FALSE(shown(u"myTemplates"_s));
    shoot(window_, "catalogue-templates.png");

    router()->go(Routes::announcementEditor(u"a1"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"contentSourceView:announcement"_s); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"myTemplates"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());

    // Choosing the catalogue on the announcements page shows it in the announcement editor too, and back.
    router()->go(u"/annonces"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueEmpty"_s); }));
    router()->go(Routes::announcementEditor(u"a1"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"contentSourceView:announcement"_s); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueEmpty"_s); }));
    EXPECT_TRUE(item(u"catalogueSide"_s)->property("checked").toBool());
    click(u"localSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"myTemplates"_s); }));
    router()->go(u"/annonces"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"localSide"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
    EXPECT_FALSE(shown(u"catalogueEmpty"_s));

    // The slide templates kept the catalogue side chosen above.
    router()->go(u"/modeles"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"contentSourceView:template"_s); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueEmpty"_s); }));
}

TEST_F(CatalogueWindow, theColourStripMakesACatalogueColourTheBackground)
{
    if (test::ranOnOwnBus())
        return;
    router()->go(u"/mediatheque"_s);
    click(u"mediaRow:backgrounds"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"browseCatalogue"_s); }));
    reveal(u"browseCatalogue"_s);
    click(u"browseCatalogue"_s);
    const QString bleu = u"catalogueColour:"_s + id(u"Bleu"_s);
    const QString nuit = u"catalogueColour:"_s + id(u"Nuit"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(nuit); }));
    EXPECT_EQ(item(bleu)->width(), 56);
    EXPECT_EQ(item(nuit)->width(), 96);
    reveal(bleu);
    click(bleu);
    auto projection = scope()->read(projectionControllerProvider());
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().settings.bgColor == 0xFF1E90FFu; }));
    EXPECT_EQ(projection->state().settings.background, ProjectionBackground::color);
    click(nuit);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return projection->state().settings.bgImage == u"degrade:#112233,#AA4466"_s; }));
    EXPECT_EQ(projection->state().settings.background, ProjectionBackground::image);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(nuit)->property("selected").toBool(); }));
    shoot(window_, "catalogue-colours.png");
}

TEST_F(ScriptedCatalogueWindow, theColourStripLeavesOutAColourThatDoesNotRead)
{
    router()->go(u"/mediatheque"_s);
    click(u"mediaRow:backgrounds"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"browseCatalogue"_s); }));
    reveal(u"browseCatalogue"_s);
    click(u"browseCatalogue"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueColour:bleu"_s); }));
    // Its swatch is made with the others, but takes no room.
    QQuickItem* unread = item(u"catalogueColour:rien"_s);
    ASSERT_TRUE(unread);
    EXPECT_FALSE(unread->isVisible());
    EXPECT_EQ(unread->width(), 0);
}

TEST(DownloadRing, ShowsTheFractionFromTheTopAndTurnsOnlyWhileTheSizeIsUnknown)
{
    test::RenderedScene scene = test::renderQml(
        "import QtQuick\nimport LaSorel\nRectangle { color: 'black'\n"
        "DownloadRing { objectName: 'ring'; anchors.centerIn: parent; fraction: 0.4 } }",
        QSize(64, 64));
    QQuickItem* ring = scene.find<QQuickItem>("ring");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->width(), 48);
    const auto inkAt = [&](const QImage& image, double degrees) {
        // On the stroke's middle, clockwise from the top.
        const double radians = qDegreesToRadians(degrees);
        const QPointF centre = ring->mapToScene(QPointF(24, 24));
        const double radius = 22.5 * image.devicePixelRatio();
        const QPoint at(qRound(centre.x() * image.devicePixelRatio() + radius * std::sin(radians)),
                        qRound(centre.y() * image.devicePixelRatio() - radius * std::cos(radians)));
        return qGray(image.pixel(at)) > 160;
    };
    const QImage forty = scene.grab();
    if (const QString folder = qEnvironmentVariable("SOREL_SHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        forty.save(QDir(folder).filePath(u"download-ring-40.png"_s));
    }
    // 40 % is the arc from 12 o'clock to 144 degrees; the rest of the circle stays dark.
    for (const double degrees : {10.0, 72.0, 134.0})
        EXPECT_TRUE(inkAt(forty, degrees)) << degrees;
    for (const double degrees : {160.0, 216.0, 300.0, 350.0})
        EXPECT_FALSE(inkAt(forty, degrees)) << degrees;
    const QList<QObject*> animators = ring->findChildren<QObject*>();
    const auto turning = [&] {
        for (QObject* child : animators)
            if (child->inherits("QQuickAnimator") && child->property("running").toBool())
                return true;
        return false;
    };
    EXPECT_FALSE(turning()) << "a known size does not turn";
    ring->setProperty("fraction", -1.0);
    EXPECT_TRUE(turning()) << "an unknown size turns";
}

} // namespace
