// The online catalogue in the real main window, against a scripted server on a free port that answers the
// catalogue's routes: the images' catalogue side with a download (its snack and its tick, the picture in the
// library), the announcements' catalogue, the scores page's switch with a score download, the template editor's
// switch shared with the announcements page, and the colour strip of the backgrounds panel.
#include "app/app/la_sorel_app.h"
#include "core/app/router.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/account_controller.h"
#include "core/controllers/catalogue_controller.h"
#include "core/services/api/api_client.h"
#include "core/controllers/media_controller.h"
#include "core/controllers/projection_controller.h"
#include "core/controllers/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/scores/score_musicxml.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/session/projection_providers.h"
#include "core/services/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Gives the picture as encoded PNG bytes rather than as an image, because the fixture needs one
// byte sequence to serve, and to hash for the catalogue entry.
QByteArray pngOf(QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, and has to be open for writing before save() can
    // encode into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shared set-up of the window tests below: the routes and the catalogue entries are in place
// first, then the program is started, told the server's address and started again. Each test thus
// begins with a local side to leave and a catalogue ready to answer.
class CatalogueWindow : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        // Encoded once and captured by value in both picture routes, since this local is gone by
        // the time a request arrives.
        const QByteArray picture = pngOf(QColor(30, 144, 255));
        const QString origin = server_.origin();
        Json image = json::parse(R"({"id":"lac","kind":"image","title":"Lac bleu","mime":"image/png","version":1})");
        // The hash is taken from the very bytes the download route returns, in hexadecimal.
        // Computing it here keeps the entry and the file in step when the picture changes; a fixed
        // text would not follow.
        image["sha256"] = QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex().toStdString();
        // The port is chosen at run time, so the addresses are added to the parsed entry instead
        // of being written in its JSON.
        image["download_url"] = json::utf8(origin + u"/files/lac/"_s);
        image["thumbnail_url"] = json::utf8(origin + u"/previews/lac/"_s);
        pages_[u"image"_s] = {image};
        // One entry for each case of the strip: a single colour, a gradient of two colours, and a
        // "color" that is a word and not a # value, for which no swatch is expected.
        pages_[u"color"_s] = {json::parse(R"({"id":"bleu","kind":"color","title":"Bleu","color":"#1E90FF"})"),
                              json::parse(R"({"id":"nuit","kind":"color","title":"Nuit","colors":["#112233","#AA4466"]})"),
                              json::parse(R"({"id":"rien","kind":"color","title":"Rien","color":"bleu"})")};
        // One route serves every kind, filtered by the query. It reads pages_ when a request comes
        // in, so the scores added further down are served too. A kind without an entry gives an
        // empty list, hence count 0 and no results: the announcements and the templates rely on
        // this for their empty catalogue.
        server_.route("GET", u"/api/content/items/"_s, [this](const test::LoggedRequest& request) {
            QString kind;
            for (const auto& [name, value] : request.query)
                if (name == u"kind"_s)
                    kind = value;
            Json page = Json::object();
            page["count"] = pages_.value(kind).size();
            // Set to an array before the loop, so that an empty kind answers [] and not a page
            // without results.
            page["results"] = Json::array();
            for (const Json& item : pages_.value(kind))
                page["results"].push_back(item);
            return test::ScriptedResponse::json(200, json::dump(page));
        });
        // The score file is made by the program's own exporter from an empty document, so the test
        // needs no MusicXML sample. Its id, "au-pied", differs from the catalogue's "cantique",
        // which lets the test tell a new id from the one the score was exported with.
        ScoreEntry score;
        score.id = u"au-pied"_s;
        score.doc = SolfaDoc::empty(u"Au pied de la croix"_s);
        const QByteArray scoreFile = exportScoreMusicXml(score).toUtf8();
        Json cantique = json::parse(R"({"id":"cantique","kind":"score","title":"Au pied de la croix","version":1})");
        cantique["sha256"] = QCryptographicHash::hash(scoreFile, QCryptographicHash::Sha256).toHex().toStdString();
        cantique["download_url"] = json::utf8(origin + u"/files/cantique/"_s);
        pages_[u"score"_s] = {cantique};
        server_.route("GET", u"/files/cantique/"_s, [scoreFile](const test::LoggedRequest&) {
            return test::ScriptedResponse{200, {{"Content-Type", "application/vnd.recordare.musicxml+xml"}}, scoreFile};
        });
        server_.route("GET", u"/files/lac/"_s, [picture](const test::LoggedRequest&) {
            return test::ScriptedResponse{200, {{"Content-Type", "image/png"}}, picture};
        });
        server_.route("GET", u"/previews/lac/"_s, [picture](const test::LoggedRequest&) {
            return test::ScriptedResponse{200, {{"Content-Type", "image/png"}}, picture};
        });

        // Called after the routes are set, and before anything that needs scope() or the window. A
        // fatal failure in it returns from that function only, so it is checked here before going
        // on.
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        auto settings = scope()->read(settingsControllerProvider());
        test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server_.origin(), true); }());
        // The server's address is read when the program starts.
        stop();
        start();
        // The tests click on laid-out items, so the wait below lasts until the root item has taken
        // the new size: a position read earlier could belong to the old layout.
        window_->resize(1600, 1040);
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QQuickItem* root = item(u"applicationLoader"_s);
            return root && root->height() == 1040 && root->width() == 1600;
        }));
    }
    // False for an item that does not exist yet as well as for a hidden one, so it can be polled
    // while a page loads. An item hidden by its parent counts as hidden, but one scrolled out of
    // the window still counts as shown: reveal() is for that case.
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Scrolls the flickable that holds a named item until the item is inside the window.
    void reveal(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target);
        // Climbs to the nearest ancestor that has both contentHeight and contentY, the mark of a
        // flickable here, and scrolls that one alone. Without such an ancestor nothing moves and
        // nothing fails.
        for (QQuickItem* up = target->parentItem(); up; up = up->parentItem()) {
            if (!up->property("contentHeight").isValid() || !up->property("contentY").isValid())
                continue;
            QQuickItem* content = up->property("contentItem").value<QQuickItem*>();
            if (!content)
                continue;
            // Measured in the content item, so the result does not depend on how far the page is
            // already scrolled.
            const double y = target->mapToItem(content, QPointF(0, 0)).y();
            // The furthest scroll position, held at 0 when the content is shorter than the view.
            const double most = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
            // Puts the item's top at mid-height, within the scroll range. With a view of 600 and a
            // content of 1500, most is 900: an item at 1000 scrolls to 700, one at 1400 would give
            // 1100 and stops at 900, one at 200 would give -100 and stops at 0.
            up->setProperty("contentY", std::min(most, std::max(0.0, y - up->height() / 2)));
            break;
        }
    }

    // The server answers the catalogue's routes only: a sign-in it cannot confirm leaves the shell offline, with
    // no account gate.
    test::ApiTestServer server_;
    // The catalogue's entries by kind, as the items route returns them; a kind left out is an
    // empty catalogue.
    QHash<QString, QList<Json>> pages_;
};

TEST_F(CatalogueWindow, anImageDownloadedFromTheImagesCatalogueLandsInTheLibrary)
{
    router()->go(u"/mediatheque"_s);
    click(u"mediaRow:images"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueTile:lac"_s); }));
    // Searched inside the tile, so that a preview of the same name elsewhere in the window cannot
    // be taken for it.
    QQuickItem* preview = test::findItem(item(u"catalogueTile:lac"_s), u"tilePreview"_s);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(test::processEventsUntil([&] { return preview->isVisible() && preview->property("status").toInt() == 1; }));
    shoot(window_, "catalogue-images.png");

    // The spy is in place before the click, since it records only the signals emitted after its
    // creation.
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    click(u"catalogueTile:lac"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(), u"« Lac bleu » téléchargé : c'est votre copie, modifiable à votre guise."_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"tileTick"_s); }));
    auto media = scope()->read(mediaControllerProvider());
    // The state can still be unset, so it is tested before its images are read. Waiting for
    // exactly one image also means the library held none before the download.
    ASSERT_TRUE(test::processEventsUntil([&] { return media->state() && media->state()->images.size() == 1; }));
    // Only the end of the path is compared, because the folder depends on the profile of the run.
    // The file takes the entry's title, not its id "lac".
    EXPECT_TRUE(media->state()->images[0].path.endsWith(u"Lac bleu.png"_s));
    shoot(window_, "catalogue-images-downloaded.png");

    // The choice holds for every page of images, and the videos keep their own side.
    click(u"mediaRow:videos"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"localSide"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
}

// The fixture gives announcements no entry, so the server answers count 0 and the page has to show
// its empty message rather than tiles.
TEST_F(CatalogueWindow, theAnnouncementsCatalogueSaysWhenNothingIsPublished)
{
    router()->go(u"/annonces"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueEmpty"_s); }));
    shoot(window_, "catalogue-announcements.png");
    click(u"localSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"catalogueEmpty"_s); }));
}

TEST_F(CatalogueWindow, theScoresPageSwitchesToTheCataloguesScoresAndADownloadedScoreJoinsTheProfilesScores)
{
    router()->go(u"/partitions"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());
    EXPECT_TRUE(shown(u"myScores"_s));
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueTile:cantique"_s); }));
    EXPECT_FALSE(shown(u"myScores"_s));
    EXPECT_TRUE(item(u"catalogueSide"_s)->property("checked").toBool());
    EXPECT_FALSE(item(u"localSide"_s)->property("checked").toBool());
    shoot(window_, "catalogue-scores.png");

    auto scores = scope()->read(scoresControllerProvider());
    // Counted before the click, so the test holds whatever scores the profile starts with.
    const std::size_t before = scores->state().entries.size();
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    click(u"catalogueTile:cantique"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(),
              u"« Au pied de la croix » téléchargé : c'est votre copie, modifiable à votre guise."_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"tileTick"_s); }));
    // Fatal on purpose: the lines below read front(), which needs a list that is not empty. They
    // also expect the new score at the head of the list.
    ASSERT_EQ(scores->state().entries.size(), before + 1);
    EXPECT_EQ(scores->state().entries.front()->doc->title, u"Au pied de la croix"_s);
    EXPECT_NE(scores->state().entries.front()->id, u"au-pied"_s); // a new score of the profile

    // The choice outlives the page: back on the scores, the catalogue is still shown, until "Mes partitions".
    router()->go(u"/mediatheque"_s);
    // Waits until the page is really gone. Otherwise the next wait could be met by the old page's
    // tile, and would prove nothing about the choice being kept.
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(u"scoresView"_s); }));
    router()->go(u"/partitions"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueTile:cantique"_s); }));
    click(u"localSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"myScores"_s); }));
    // Here the tile must not exist at all, which is stricter than being hidden.
    EXPECT_FALSE(item(u"catalogueTile:cantique"_s));
}

// Neither kind has an entry in the fixture, so the empty message stands for the catalogue side and
// "myTemplates" for the local one throughout the test.
TEST_F(CatalogueWindow, theTemplateEditorShowsTheCatalogueOfItsKindAsTheOtherPagesOfThatKindDo)
{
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
    // The view's name carries its kind, which tells this editor from the slide templates' one just
    // left; the checks after it then read the right page.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"contentSourceView:announcement"_s); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"myTemplates"_s); }));
    EXPECT_TRUE(item(u"localSide"_s)->property("checked").toBool());

    // Choosing the catalogue on the announcements page shows it in the announcement editor too, and back.
    router()->go(u"/annonces"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueSide"_s); }));
    click(u"catalogueSide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueEmpty"_s); }));
    router()->go(Routes::announcementEditor(u"a1"_s));
    // The announcements page already shows the same empty message, so the editor's own view is
    // awaited first: the next wait could otherwise pass on the page being left.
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
    router()->go(u"/mediatheque"_s);
    click(u"mediaRow:backgrounds"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"browseCatalogue"_s); }));
    // The button can be visible and yet lie below the window's edge, where a click would miss it.
    reveal(u"browseCatalogue"_s);
    click(u"browseCatalogue"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"catalogueColour:nuit"_s); }));
    // Can be checked at once: the three colours come in one answer, and "nuit" is already drawn.
    EXPECT_FALSE(shown(u"catalogueColour:rien"_s)); // neither a colour nor a gradient
    // The width tells the two sorts of swatch apart: 56 for a single colour, 96 for a gradient.
    EXPECT_EQ(item(u"catalogueColour:bleu"_s)->width(), 56);
    EXPECT_EQ(item(u"catalogueColour:nuit"_s)->width(), 96);
    reveal(u"catalogueColour:bleu"_s);
    click(u"catalogueColour:bleu"_s);
    auto projection = scope()->read(projectionControllerProvider());
    // The setting holds the colour with its opacity in front: #1E90FF becomes 0xFF1E90FF, fully
    // opaque.
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().settings.bgColor == 0xFF1E90FFu; }));
    EXPECT_EQ(projection->state().settings.background, ProjectionBackground::color);
    click(u"catalogueColour:nuit"_s);
    // A gradient is kept as a background image, not as a colour: its two values are joined by a
    // comma after "degrade:", which is why the kind expected below is image.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return projection->state().settings.bgImage == u"degrade:#112233,#AA4466"_s; }));
    EXPECT_EQ(projection->state().settings.background, ProjectionBackground::image);
    // The mark on the swatch follows the projection's setting and can come a moment later, so it
    // is awaited, also for the picture taken next.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return item(u"catalogueColour:nuit"_s)->property("selected").toBool(); }));
    shoot(window_, "catalogue-colours.png");
}

} // namespace
